#!/usr/bin/env python3
"""The Windows program under Wine in a private Xvfb display: its window "KestrelApps" shows the
browser in the theme blue; a program created there (its files written through the Windows file
calls) is listed again after a restart; closing the window ends it cleanly, and SIGTERM ends it
without harm to what it stored. Play and
stop are never pressed. Screenshots are kept in the artefacts folder."""

import argparse
import os
import plistlib
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from browser_test import (AROUND_ROW, EDITOR_FIELD, EDITOR_FIELD_TOP, FIRST_PROGRAM,  # noqa: E402
                          LED_ON_IN_PALETTE, NEW_ITEM, RETURN_BUTTON, ROW_10, WHITE, App)
from window_test import THEME_BLUE, geometry, near, start_xvfb, wait_for, x  # noqa: E402


class WineApp(App):
    """The browser test's driver, over the program started under Wine."""

    def __init__(self, wine, exe, env, artifacts, run):  # pylint: disable=super-init-not-called
        self.env = env
        self.artifacts = artifacts
        self.log = open(os.path.join(artifacts, f"wine-app-{run}-stderr.txt"), "wb")
        self.process = subprocess.Popen([wine, exe], cwd=os.path.dirname(exe), env=env,
                                        stdout=self.log, stderr=self.log)

        def find_window():
            if self.process.poll() is not None:
                raise AssertionError(f"the program exited early with {self.process.returncode}")
            found = x(env, "xdotool", "search", "--onlyvisible", "--name", "^KestrelApps$").stdout.split()
            return found[0] if found else None

        self.window = wait_for("the KestrelApps window", find_window, 60)
        self.left, self.top, width, height = geometry(env, self.window)
        assert (width, height) == (1024, 768), f"window is {width}x{height}"
        self.width, self.height = width, height
        self.scale = 1.0  # window pixels per design unit

    def finish(self, how, timeout=30, codes=(0,)):
        try:
            code = self.process.wait(timeout=timeout)
        finally:
            self.log.close()
        assert code in codes, f"the program ended with {code} after {how}"

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--exe", required=True, help="KestrelCards.exe beside its resources")
    parser.add_argument("--close", required=True, help="sends the window manager's close request")
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    prefix = os.environ["WINEPREFIX"]
    user = os.environ.get("USER") or "root"
    saves = os.path.join(prefix, "drive_c", "users", user, "AppData", "Roaming", "Kestrel", "KestrelCards",
                         "savedatas")
    subprocess.run(["rm", "-rf", saves], check=True)

    xvfb, display = start_xvfb(first=140)
    env = dict(os.environ, DISPLAY=display)
    app = None
    try:
        # 1. The browser in its blue, with only the item for a new program.
        app = WineApp(args.wine, args.exe, env, args.artifacts, 1)
        app.wait_for_pixels("the browser", "wine-1-browser.png", [(AROUND_ROW, THEME_BLUE), ((5, 762), THEME_BLUE)])

        # 2. A new program with one card, stored through the Windows file calls.
        app.tap(NEW_ITEM)
        app.wait_for_pixels("the editor", "wine-2-editor.png", [(EDITOR_FIELD, WHITE), (EDITOR_FIELD_TOP, WHITE)])
        time.sleep(0.5)
        app.drag(LED_ON_IN_PALETTE, ROW_10)
        wait_for("the program file", lambda: os.path.exists(os.path.join(saves, "1.plist")), 20)
        app.tap(RETURN_BUTTON)
        app.wait_for_pixels("the browser again", "wine-3-browser.png", [(AROUND_ROW, THEME_BLUE)])
        wait_for("the thumbnail", lambda: os.path.exists(os.path.join(saves, "img1.png")), 20)
        time.sleep(0.5)

        # 3. Closing the window ends the program cleanly.
        closed = subprocess.run([args.close, app.window], env=env, timeout=20)
        assert closed.returncode == 0, "could not send the close request"
        app.finish("the window's close")
        app = None
        with open(os.path.join(saves, "list.plist"), "rb") as f:
            listed = plistlib.load(f).get("datas", [])
        assert len(listed) == 1, f"list.plist holds {listed}"

        # 4. After a restart the program is listed again, with its picture in the cell.
        app = WineApp(args.wine, args.exe, env, args.artifacts, 2)
        app.wait_for_pixels("the browser after the restart", "wine-4-restart.png", [(AROUND_ROW, THEME_BLUE)])
        seen = app.pixels("wine-4-restart.png", [FIRST_PROGRAM])[0]
        assert not near(seen, THEME_BLUE, 8), "no program listed after the restart"

        # 5. SIGTERM ends it at once (Wine passes no Unix signal on to a Windows program, so it
        # dies of it), and what it had stored stays whole.
        app.process.send_signal(signal.SIGTERM)
        app.finish("SIGTERM", codes=(0, -signal.SIGTERM))
        app = None
        with open(os.path.join(saves, "list.plist"), "rb") as f:
            listed = plistlib.load(f).get("datas", [])
        assert len(listed) == 1, f"list.plist holds {listed} after SIGTERM"
        print("ok: window, theme blue, a program kept across a restart, clean exit on close, files whole after SIGTERM")
        print("1 passed, 0 failed")
        return 0
    finally:
        if app is not None:
            app.kill()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
