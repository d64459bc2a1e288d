#!/usr/bin/env python3
"""Undo end to end on a screen 720 pixels high: kestrel-cards in a private Xvfb display, driven
with xdotool. The window opens at the largest 4:3 size that fits (960 by 720) with the app's
icon. Two cards are laid, the row holding the first is deleted, and Ctrl+Z brings it back: the
restored card is read back from the screen and from the stored program. The program as text is
opened and closed with Escape. Play and stop are never pressed. Screenshots are kept as
artefacts."""

import os
import plistlib
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import (AROUND_ROW, EDITOR_FIELD, EDITOR_FIELD_TOP, LED_ON_IN_PALETTE, NEW_ITEM,  # noqa: E402
                          ROW_10, ROW_20, FIELD_DROP, WAIT_IN_PALETTE, WHITE, App, app_arguments, desktop, missing_tool)
from window_test import SKIP, THEME_BLUE, wait_for, x  # noqa: E402

SCREEN = "1280x720x24"
WINDOW = (960, 720)
# Inside each card, clear of its picture: the card's own background colour.
LED_CARD = (255, 246, 204)
WAIT_CARD = (222, 246, 218)
EMPTY_ROW = (255, 255, 255)
IN_ROW_10 = (560, 675 - FIELD_DROP)
IN_ROW_20 = (560, 547 - FIELD_DROP)
DELETE_ROW_10 = (455, 655 - FIELD_DROP)
PROGRAM_BUTTON = (897, 36)
PROGRAM_PANEL_HEADER = (640, 666)


def stored_cards(saves):
    """The cards of the program file, or None before it exists."""
    path = os.path.join(saves, "1.plist")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        cards = plistlib.load(f)
    return sorted((c["tab"], c["index"], c["y"]) for c in cards)


def main():
    args = app_arguments().parse_args()
    tool = missing_tool(("Xvfb", "xdotool", "xwininfo", "xprop", "import", "convert", "ldd"))
    if tool:
        print(f"{tool} is not installed")
        return SKIP
    artifacts = os.path.join(args.artifacts, "undo")
    os.makedirs(artifacts, exist_ok=True)

    with desktop("en_US", screen=SCREEN) as session:
        saves = session.saves

        # 1. The window: 4:3, as large as the 720-pixel screen allows, with the app's icon.
        app = session.app = App(args.app, session.env, artifacts, args.keep_loaded, 1, size=WINDOW)

        def icon():
            # The first two numbers of the property: the picture's width and height.
            shown = x(session.env, "xprop", "-id", app.window, "-f", "_NET_WM_ICON", "32c", "-len", "16",
                      "_NET_WM_ICON").stdout
            return "= 256, 256" in shown

        wait_for("the app's icon on the window", icon, 10)
        # A click that comes before the first frame finds no scene to take it.
        app.wait_for_pixels("the browser", "1-browser.png", [(AROUND_ROW, THEME_BLUE)])

        # 2. A new program with LED on in row 10 and a wait in row 20.
        app.tap(NEW_ITEM)
        app.wait_for_pixels("the editor", "1-editor.png", [(EDITOR_FIELD, WHITE), (EDITOR_FIELD_TOP, WHITE)])
        time.sleep(0.3)
        app.drag(LED_ON_IN_PALETTE, ROW_10)
        app.drag(WAIT_IN_PALETTE, ROW_20)
        wait_for("two cards stored", lambda: len(stored_cards(saves) or []) == 2, 10)
        both = stored_cards(saves)
        app.wait_for_pixels("the two cards", "2-two-cards.png", [(IN_ROW_10, LED_CARD), (IN_ROW_20, WAIT_CARD)])

        # 3. Row 10 deleted: its card goes, the wait moves up into row 10.
        app.tap(DELETE_ROW_10)
        wait_for("one card stored", lambda: len(stored_cards(saves)) == 1, 10)
        app.wait_for_pixels("row 10 deleted", "3-row-deleted.png", [(IN_ROW_10, WAIT_CARD), (IN_ROW_20, EMPTY_ROW)])

        # 4. Ctrl+Z: the LED card is back in row 10, the wait in row 20, on screen and on disk.
        app.key("ctrl+z")
        app.wait_for_pixels("the row restored", "4-undone.png", [(IN_ROW_10, LED_CARD), (IN_ROW_20, WAIT_CARD)])
        wait_for("both cards stored again", lambda: stored_cards(saves) == both, 10)

        # 5. The program as text, and Escape closes it.
        app.tap(PROGRAM_BUTTON)
        app.wait_for_pixels("the program panel", "5-program-panel.png", [(PROGRAM_PANEL_HEADER, THEME_BLUE)])
        app.key("Escape")
        time.sleep(0.5)
        app.shot("6-panel-closed.png")

        app.close(args.close)
        session.app = None
        print("ok: fitted window with icon, a row deleted and brought back by Ctrl+Z, program panel; clean exit")
        return 0


if __name__ == "__main__":
    sys.exit(main())
