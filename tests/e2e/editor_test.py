#!/usr/bin/env python3
"""The editor end to end in the real window: kestrel-cards in a private Xvfb display over a
temporary home that holds one saved program. Line 30 holds a wait card, and a loose card lies
over line 30's add and delete buttons. Clicks and held presses on the loose card, over either
button, must leave every row and card as they were. Play and stop are never pressed. Screenshots
are kept as artefacts."""

import argparse
import os
import plistlib
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import (EDITOR_FIELD, EDITOR_FIELD_TOP, FIRST_PROGRAM, WHITE, App)  # noqa: E402
from window_test import SKIP, THEME_BLUE, start_xvfb, wait_for  # noqa: E402

AROUND_ROW = (100, 384)

# The field shows the top of its content: content y = design y + 768 * 6.33.
CONTENT_SHIFT = 768 * 6.33
# Line 30 (the third row) is at design y 398; its delete button at x 455.5 on the row's middle,
# its add button on the row's upper edge, 64 higher.
DELETE_BUTTON_30 = (455, 398)
ADD_BUTTON_30 = (455, 462)

FULL_SET, WAIT_ANY = 2, 2
BASIC_SET, LED_0 = 0, 1
# The wait card snapped onto line 30: its left edge's middle on the row head's point (544.5).
ROW_CARD = {"tab": FULL_SET, "index": WAIT_ANY, "x": 644, "y": int(398 + CONTENT_SHIFT), "zorder": 1,
            "value": "12"}
# The loose card, 200 by 112, centred at design (515, 430): over both buttons, out of reach of
# every row head.
LOOSE_CARD = {"tab": BASIC_SET, "index": LED_0, "x": 515, "y": int(430 + CONTENT_SHIFT), "zorder": 2,
              "value": ""}


def write_program(saves):
    os.makedirs(saves, exist_ok=True)
    with open(os.path.join(saves, "1.plist"), "wb") as f:
        plistlib.dump([ROW_CARD, LOOSE_CARD], f, fmt=plistlib.FMT_XML)
    record = {"identifier": 1, "title": "Buttons under a card", "path": "savedatas/1.plist",
              "imagepath": "savedatas/img1.png", "modify": "2024/5/1 8:0:0"}
    with open(os.path.join(saves, "list.plist"), "wb") as f:
        plistlib.dump({"lastid": 1, "datas": [record]}, f, fmt=plistlib.FMT_XML)


def stored_cards(saves):
    """The cards of the program file without their stacking order, which a press may change."""
    with open(os.path.join(saves, "1.plist"), "rb") as f:
        cards = plistlib.load(f)
    return sorted((c["tab"], c["index"], c["x"], c["y"], c["value"]) for c in cards)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--close", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--keep-loaded", help="library preloaded so that run-time loaded ones stay")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xwininfo", "import", "convert", "ldd"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed")
            return SKIP
    artifacts = os.path.join(args.artifacts, "editor")
    os.makedirs(artifacts, exist_ok=True)

    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="kestrel-e2e-home-")
    app = None
    try:
        env = dict(os.environ)
        env.update({
            "DISPLAY": display,
            "SDL_VIDEODRIVER": "x11",
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "LANG": "en_US.UTF-8",
            "LANGUAGE": "en_US",
            "LC_ALL": "en_US.UTF-8",
        })
        env.pop("SDL_AUDIODRIVER", None)
        saves = os.path.join(home, "data", "Kestrel", "KestrelCards", "savedatas")
        write_program(saves)
        before = stored_cards(saves)

        app = App(args.app, env, artifacts, args.keep_loaded, 1)
        app.wait_for_pixels("the browser", "1-browser.png", [(AROUND_ROW, THEME_BLUE)])
        time.sleep(0.7)
        app.tap(FIRST_PROGRAM)
        app.wait_for_pixels("the editor", "2-editor.png", [(EDITOR_FIELD, WHITE), (EDITOR_FIELD_TOP, WHITE)])
        time.sleep(0.3)
        app.shot("2-editor.png")

        presses = [("click", 0.0), ("held", 0.3), ("held long", 0.8)]
        for button, point in (("delete", DELETE_BUTTON_30), ("add", ADD_BUTTON_30)):
            for name, seconds in presses:
                # Away first: a move to where the pointer already is would wait for a motion that
                # never comes.
                app.move(AROUND_ROW)
                if seconds == 0:
                    app.tap(point)
                else:
                    app.press(point, seconds)
                # Long enough for a row edit's slide and its save, had the button acted.
                time.sleep(0.5)
                shot = f"3-{button}-{name.replace(' ', '-')}.png"
                app.shot(shot)
                after = stored_cards(saves)
                assert after == before, f"{name} on the card over line 30's {button} button: {after}"

        app.close(args.close)
        app = None
        print("ok: a card over a row's buttons takes clicks and held presses; rows and cards unchanged")
        return 0
    finally:
        if app is not None:
            app.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
