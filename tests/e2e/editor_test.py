#!/usr/bin/env python3
"""The editor end to end in the real window: kestrel-cards in a private Xvfb display over a
temporary home that holds one saved program. Line 30 holds a wait card, and a loose card lies
over line 30's add and delete buttons. Clicks and held presses on the loose card, over either
button, must leave every row and card as they were. Play and stop are never pressed. Screenshots
are kept as artefacts."""

import os
import plistlib
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import (AROUND_ROW, EDITOR_FIELD, EDITOR_FIELD_TOP, FIRST_PROGRAM, FIELD_DROP,  # noqa: E402
                          WHITE, App, desktop, start)
from window_test import SKIP, THEME_BLUE  # noqa: E402

# The field shows its content below the title's bar, 30 into the margin over the first row:
# content y = design y + 768 * 6.33 + 10.
CONTENT_SHIFT = 768 * 6.33 + FIELD_DROP
# Line 30 (the third row) is at design y 388; its delete button at x 455.5 on the row's middle,
# its add button on the row's upper edge, 64 higher.
DELETE_BUTTON_30 = (455, 398 - FIELD_DROP)
ADD_BUTTON_30 = (455, 462 - FIELD_DROP)

FULL_SET, WAIT_ANY = 2, 2
BASIC_SET, LED_0 = 0, 1
# The wait card snapped onto line 30: its left edge's middle on the row head's point (544.5).
ROW_CARD = {"tab": FULL_SET, "index": WAIT_ANY, "x": 644, "y": int(398 - FIELD_DROP + CONTENT_SHIFT), "zorder": 1,
            "value": "12"}
# The loose card, 200 by 112, centred at design (515, 420): over both buttons, out of reach of
# every row head.
LOOSE_CARD = {"tab": BASIC_SET, "index": LED_0, "x": 515, "y": int(430 - FIELD_DROP + CONTENT_SHIFT), "zorder": 2,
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
    args, artifacts = start("editor")
    if args is None:
        return SKIP

    with desktop("en_US") as session:
        write_program(session.saves)
        before = stored_cards(session.saves)

        app = session.app = App(args.app, session.env, artifacts, args.keep_loaded, 1)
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
                app.shot(f"3-{button}-{name.replace(' ', '-')}.png")
                after = stored_cards(session.saves)
                assert after == before, f"{name} on the card over line 30's {button} button: {after}"

        app.close(args.close)
        session.app = None
        print("ok: a card over a row's buttons takes clicks and held presses; rows and cards unchanged")
        return 0


if __name__ == "__main__":
    sys.exit(main())
