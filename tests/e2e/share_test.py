#!/usr/bin/env python3
"""Shared program files taken in end to end: kestrel-cards in a private Xvfb display, started with
a .kcards file as its argument (as a file manager's "Open with" starts it), then given more by
dropping them on its window through the XDND protocol, as a file manager drops them. Each program
taken in is first in the list the browser shows, and a notice says so; a damaged file dropped
changes nothing. The window is closed at the end and the run must end cleanly under the
sanitizers. Screenshots are kept as artefacts."""

import os
import plistlib
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import App, app_arguments, desktop, missing_tool  # noqa: E402
from window_test import SKIP, THEME_BLUE, near, wait_for  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "programs",
                       "hikaru.kcards")
# Inside the notice's white card, left of its text, over the darkened browser.
NOTICE = (210, 384)
DARKENED_CORNER = (30, 30)


def main():
    parser = app_arguments()
    parser.add_argument("--drop", required=True, help="the XDND drop helper")
    args = parser.parse_args()
    tool = missing_tool(("Xvfb", "xdotool", "xwininfo", "import", "convert", "ldd"))
    if tool:
        print(f"{tool} is not installed")
        return SKIP
    artifacts = os.path.join(args.artifacts, "share")
    os.makedirs(artifacts, exist_ok=True)

    with desktop("en_US") as session:
        saves = session.saves
        incoming = os.path.join(session.home, "Incoming")
        os.makedirs(incoming)
        first = os.path.join(incoming, "ひかる ライト.kcards")
        shutil.copy(FIXTURE, first)
        with open(FIXTURE, "rb") as f:
            program = plistlib.load(f)
        blink = os.path.join(incoming, "Blink.kcards")
        with open(blink, "wb") as f:
            plistlib.dump(dict(program, title="Blink"), f)
        damaged = os.path.join(incoming, "damaged.kcards")
        with open(damaged, "wb") as f:
            f.write(b"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>title</key>")

        def titles():
            path = os.path.join(saves, "list.plist")
            if not os.path.exists(path):
                return []
            with open(path, "rb") as f:
                return [d["title"] for d in plistlib.load(f).get("datas", [])]

        # 1. Started with a file: the program is taken in and a notice says so.
        app = session.app = App(args.app, session.env, artifacts, args.keep_loaded, 1, arguments=[first])
        wait_for("the program from the argument", lambda: titles() == ["ひかる ライト"], 20)
        app.wait_for_pixels("the notice", "1-taken-in-from-argument.png", [(NOTICE, (255, 255, 255))])
        corner = app.pixels("1-taken-in-from-argument.png", [DARKENED_CORNER])[0]
        assert not near(corner, THEME_BLUE, 8), "the browser is darkened under the notice"
        app.tap(DARKENED_CORNER)
        app.wait_for_pixels("the browser", "2-browser.png", [(DARKENED_CORNER, THEME_BLUE)])

        # 2. Two files dropped on the window: the good one first in the list, the damaged one said.
        def drop(*paths):
            done = subprocess.run([args.drop, app.window, "500", "400", *paths], env=session.env,
                                  capture_output=True, text=True, timeout=40)
            assert done.returncode == 0, f"the drop failed: {done.stderr}"

        drop(blink, damaged)
        wait_for("the dropped program first", lambda: titles() == ["Blink", "ひかる ライト"], 20)
        app.wait_for_pixels("the notice of the drop", "3-dropped.png", [(NOTICE, (255, 255, 255))])
        app.tap(DARKENED_CORNER)
        app.wait_for_pixels("the browser again", "4-browser-two.png", [(DARKENED_CORNER, THEME_BLUE)])

        # 3. A damaged file alone: nothing changes.
        before = sorted(os.listdir(saves))
        drop(damaged)
        app.wait_for_pixels("the refusal", "5-refused.png", [(NOTICE, (255, 255, 255))])
        time.sleep(0.5)
        assert titles() == ["Blink", "ひかる ライト"], titles()
        assert sorted(os.listdir(saves)) == before, (before, sorted(os.listdir(saves)))

        app.close(args.close)
        session.app = None
    print("taken in from an argument and from drops")
    return 0


if __name__ == "__main__":
    sys.exit(main())
