#!/usr/bin/env python3
"""The saved-program browser end to end: kestrel-cards in a private Xvfb display over a temporary
home, driven with xdotool at design coordinates. It starts on the browser, opens a new program,
lays a card, returns, finds the program with its thumbnail, renames it, finds it again after a
restart, deletes it, and closes the window over the editor. Each run must end cleanly under the
sanitizers. Play and stop are never pressed. Screenshots are kept as artefacts."""

import argparse
import contextlib
import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_test import (SKIP, THEME_BLUE, AppProcess, app_environment, geometry, near,  # noqa: E402
                         read_pixels, start_xvfb, wait_for, x)

WHITE = (255, 255, 255)


class App:
    """One run of the app in its window; points are in the 1024 by 768 design space (y up)."""

    def __init__(self, path, env, artifacts, keep_loaded, run, size=(1024, 768), prefix=(), arguments=()):
        self.env = env
        self.artifacts = artifacts
        self.process = AppProcess(path, app_environment(env, path, keep_loaded),
                                  os.path.join(artifacts, f"app-{run}-stderr.txt"), prefix, arguments)

        def find_window():
            if self.process.poll() is not None:
                raise AssertionError(f"the app exited early with {self.process.returncode}")
            found = x(env, "xdotool", "search", "--onlyvisible", "--name", "^KestrelApps$").stdout.split()
            return found[0] if found else None

        self.window = wait_for("the KestrelApps window", find_window, 30)
        self.left, self.top, width, height = geometry(env, self.window)
        assert (width, height) == size, f"window is {width}x{height}"
        self.width, self.height = size
        self.scale = self.width / 1024  # window pixels per design unit

    def at(self, point):
        return self.left + int(point[0] * self.scale), self.top + int((767 - point[1]) * self.scale)

    def move(self, point):
        sx, sy = self.at(point)
        x(self.env, "xdotool", "mousemove", "--sync", str(sx), str(sy))

    def tap(self, point):
        self.move(point)
        x(self.env, "xdotool", "click", "1")

    def press(self, point, seconds):
        self.move(point)
        x(self.env, "xdotool", "mousedown", "1")
        time.sleep(seconds)
        x(self.env, "xdotool", "mouseup", "1")

    def drag(self, start, end, steps=20):
        self.move(start)
        x(self.env, "xdotool", "mousedown", "1")
        time.sleep(0.1)
        for i in range(1, steps + 1):
            t = i / steps
            self.move((start[0] + (end[0] - start[0]) * t, start[1] + (end[1] - start[1]) * t))
            time.sleep(0.02)
        time.sleep(0.1)
        x(self.env, "xdotool", "mouseup", "1")

    def key(self, *keys):
        x(self.env, "xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text):
        x(self.env, "xdotool", "type", "--delay", "40", text)

    def shot(self, name):
        path = os.path.join(self.artifacts, name)
        x(self.env, "import", "-window", "root", "-crop", f"{self.width}x{self.height}+{self.left}+{self.top}",
          path)
        return path

    def pixels(self, name, points):
        return read_pixels(self.shot(name),
                           [(int(px * self.scale), int((767 - py) * self.scale)) for px, py in points])

    def wait_for_pixels(self, what, name, expected, timeout=20):
        def seen():
            got = self.pixels(name, [p for p, _ in expected])
            return all(near(g, want, 8) for g, (_, want) in zip(got, expected))

        wait_for(what, seen, timeout)

    def close(self, closer):
        closed = subprocess.run([closer, self.window], env=self.env, timeout=20)
        assert closed.returncode == 0, "could not send the close request"
        self.process.finish()

    def kill(self):
        self.process.kill()


# Design points.
NEW_ITEM = (512, 384)          # cell 0 at offset 0
FIRST_PROGRAM = (862, 384)     # cell 1's picture
FIRST_TITLE = (862, 200)       # cell 1's title
AROUND_ROW = (100, 384)
# The palette's cards: 160 by 90 on the right of the palette, 106 apart, the first centred at 630.
LED_ON_IN_PALETTE = (180, 630)
# The field lies below the title's bar, 40 high, and opens 30 into the margin over its first row:
# the rows lie 10 lower than the screen's top would put them, row 10's middle at 645, 128 apart.
FIELD_DROP = 10
ROW_10 = (640, 655 - FIELD_DROP)
WAIT_IN_PALETTE = (180, 419)
ROW_20 = (640, 527 - FIELD_DROP)
MORE_TAB = (227, 740)
THIRD_IN_PALETTE = (180, 419)
ROW_30 = (640, 399 - FIELD_DROP)
RETURN_BUTTON = (963, 733)
EDITOR_FIELD = (350, 400)
EDITOR_FIELD_TOP = (350, 755)  # still the browser's blue until the editor has slid all the way in
DELETE_BUTTON = (412, 634)
ALERT_OK = (362, 284)


def app_arguments():
    """The arguments every test that starts the app takes."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--close", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--keep-loaded", help="library preloaded so that run-time loaded ones stay")
    return parser


def missing_tool(tools):
    """The first of the tools that is not installed, or None."""
    return next((tool for tool in tools if shutil.which(tool) is None), None)


def start(name, tools=("Xvfb", "xdotool", "xwininfo", "import", "convert", "ldd")):
    """The arguments of a test that starts the app and its own artefacts folder, or (None, None)
    when a tool it needs is not installed."""
    args = app_arguments().parse_args()
    tool = missing_tool(tools)
    if tool:
        print(f"{tool} is not installed")
        return None, None
    artifacts = os.path.join(args.artifacts, name)
    os.makedirs(artifacts, exist_ok=True)
    return args, artifacts


@contextlib.contextmanager
def desktop(locale, screen="1920x1080x24"):
    """A private Xvfb display of the given screen and a temporary home, and the app's environment
    for them, in the given system language. Everything goes when the block ends; `kill` runs
    first, for an app that is still up."""
    xvfb, display = start_xvfb(screen=screen)
    home = tempfile.mkdtemp(prefix="kestrel-e2e-home-")
    session = types.SimpleNamespace(home=home, app=None)
    try:
        env = dict(os.environ)
        env.update({
            "DISPLAY": display,
            "SDL_VIDEODRIVER": "x11",
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "LANG": locale + ".UTF-8",
            "LANGUAGE": locale,
            "LC_ALL": locale + ".UTF-8",
        })
        env.pop("SDL_AUDIODRIVER", None)
        session.env = env
        session.saves = os.path.join(home, "data", "Kestrel", "KestrelCards", "savedatas")
        yield session
    finally:
        if session.app is not None:
            session.app.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = app_arguments()
    parser.add_argument("--locale", default="en_US", help="the system language the app sees")
    args = parser.parse_args()
    tool = missing_tool(("Xvfb", "xdotool", "xwininfo", "xprop", "import", "convert", "identify", "ldd"))
    if tool:
        print(f"{tool} is not installed")
        return SKIP
    artifacts = os.path.join(args.artifacts, "browser-" + args.locale)
    os.makedirs(artifacts, exist_ok=True)

    with desktop(args.locale) as session:
        env = session.env
        saves = session.saves

        def listed():
            with open(os.path.join(saves, "list.plist"), "rb") as f:
                return plistlib.load(f).get("datas", [])

        # 1. The browser first, with only the item for a new program, under the app's name in dark
        # ink and the line that says where to begin.
        app = session.app = App(args.app, env, artifacts, args.keep_loaded, 1)
        app.wait_for_pixels("the browser", "1-browser-empty.png", [(AROUND_ROW, THEME_BLUE)])
        assert not near(app.pixels("1-browser-empty.png", [NEW_ITEM])[0], THEME_BLUE, 8)
        time.sleep(0.5)
        for band, what in ((range(692, 734, 3), "the app's name"), (range(588, 614, 3), "where to begin")):
            seen = app.pixels("1-browser-empty.png", [(x, y) for x in range(380, 650, 5) for y in band])
            assert sum(1 for p in seen if sum(p) < 250) > 20, f"{what} is not shown in dark ink"
        # The icon is read after the first frame, but read all the same.
        wait_for("the window's icon", lambda: "_NET_WM_ICON(CARDINAL) = " in x(
            env, "xprop", "-id", app.window, "_NET_WM_ICON").stdout, 10)

        # 2. "New" opens the editor, sliding in from the bottom.
        app.tap(NEW_ITEM)
        # Touches wait for the slide to end: the top of the field is white only then.
        app.wait_for_pixels("the editor", "2-editor-new.png", [(EDITOR_FIELD, WHITE), (EDITOR_FIELD_TOP, WHITE)])
        time.sleep(0.3)

        # 3. An LED card on row 10 stores the program; a wait card goes on row 20, and a number
        # card from the "More" set on row 30 takes a typed number.
        app.drag(LED_ON_IN_PALETTE, ROW_10)
        wait_for("the program file", lambda: os.path.exists(os.path.join(saves, "1.plist")), 10)
        app.drag(WAIT_IN_PALETTE, ROW_20)
        app.tap(MORE_TAB)
        time.sleep(0.5)
        app.shot("3-editor-all-cards.png")
        app.drag(THIRD_IN_PALETTE, ROW_30)
        time.sleep(0.5)
        app.tap(ROW_30)
        time.sleep(0.5)
        app.shot("3-editor-number-entry.png")
        app.key(*(["BackSpace"] * 5))
        app.type("25")
        app.key("Return")

        def stored_cards():
            with open(os.path.join(saves, "1.plist"), "rb") as f:
                program = plistlib.load(f)
            cards = program if isinstance(program, list) else next(
                (v for v in program.values() if isinstance(v, list)), [])
            return sorted((c["tab"], c["index"], c["value"]) for c in cards)

        wait_for("the three cards stored", lambda: stored_cards() == [(0, 0, ""), (0, 2, ""), (2, 2, "25")], 10)
        time.sleep(0.5)
        app.shot("3-editor-cards-laid.png")

        # 4. Back in the browser, the program follows the new-program item, with its thumbnail.
        app.tap(RETURN_BUTTON)
        app.wait_for_pixels("the browser again", "4-browser-one-program.png", [(AROUND_ROW, THEME_BLUE)])
        wait_for("the thumbnail", lambda: os.path.exists(os.path.join(saves, "img1.png")), 10)
        size = subprocess.run(["identify", "-format", "%w %h", os.path.join(saves, "img1.png")],
                              capture_output=True, text=True, timeout=20).stdout.split()
        assert size == ["570", "570"], f"thumbnail is {size}"
        records = listed()
        assert len(records) == 1 and records[0]["identifier"] == 1, records
        # Titled with its time, two digits for each part after the year.
        assert re.fullmatch(r"\d{4}/\d\d/\d\d \d\d:\d\d:\d\d", records[0]["title"]), records[0]["title"]
        time.sleep(0.7)
        app.shot("4-browser-one-program.png")

        # 5. Rename through the title: the tap selects the whole title, so typing replaces it. A
        # long name scrolls inside the box; Ctrl+A selects it all again.
        app.tap(FIRST_TITLE)
        time.sleep(0.5)
        app.shot("5-rename-open.png")
        app.type("Blinking lights all day long on the board")
        time.sleep(0.3)
        app.shot("5-rename-long.png")
        app.key("ctrl+a")
        app.type("Blink")
        app.key("Return")
        wait_for("the new title", lambda: listed()[0]["title"] == "Blink", 10)
        time.sleep(0.3)
        app.shot("5-renamed.png")

        # 6. After a restart the program is still there, under its new name.
        app.close(args.close)
        app = session.app = App(args.app, env, artifacts, args.keep_loaded, 2)
        app.wait_for_pixels("the browser after a restart", "6-browser-after-restart.png",
                            [(AROUND_ROW, THEME_BLUE)])
        time.sleep(0.5)
        app.shot("6-browser-after-restart.png")
        assert [r["title"] for r in listed()] == ["Blink"]

        # 7. A long press starts delete mode; delete asks first, OK deletes the files.
        app.press(FIRST_PROGRAM, 2.7)
        time.sleep(0.3)
        app.shot("7-delete-mode.png")
        app.tap(DELETE_BUTTON)
        time.sleep(0.5)
        app.shot("7-delete-alert.png")
        app.tap(ALERT_OK)
        wait_for("the deletion", lambda: listed() == [], 10)
        assert not os.path.exists(os.path.join(saves, "1.plist"))
        assert not os.path.exists(os.path.join(saves, "img1.png"))
        time.sleep(0.5)
        app.shot("8-browser-after-delete.png")

        # 9. Closed with a card laid in the editor: the editor's own teardown leaks nothing either.
        app.tap(NEW_ITEM)
        app.wait_for_pixels("the editor again", "9-editor-before-close.png",
                            [(EDITOR_FIELD, WHITE), (EDITOR_FIELD_TOP, WHITE)])
        time.sleep(0.3)
        app.drag(LED_ON_IN_PALETTE, ROW_10)
        wait_for("the new program file", lambda: os.path.exists(os.path.join(saves, "2.plist")), 10)
        app.close(args.close)
        session.app = None
        print("ok: browser, new program, thumbnail, rename, restart, delete; clean exits")
        return 0


if __name__ == "__main__":
    sys.exit(main())
