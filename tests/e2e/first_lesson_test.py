#!/usr/bin/env python3
"""The first lesson end to end, counted in gestures: from the app's first start (no saved program,
no board plugged in), a blinking LED takes at most 8 gestures: "Create new code", the six cards of
the basic palette (repeat, LED on, wait, LED off, wait, end of repeat) each dragged once onto the
next row, without scrolling the palette or the field, and Run. The board on the screen is what
the editor chooses when no board is plugged in; Run is pressed only once the selector shows its
icon. Screenshots of each step are kept as artefacts, in the language given (--locale)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import (AROUND_ROW, EDITOR_FIELD, EDITOR_FIELD_TOP, NEW_ITEM, WHITE, App,  # noqa: E402
                          app_arguments, desktop, missing_tool)
from simulator_test import (BOARD_GREEN, LED_OFF_CARD, LED_ON_CARD, LOOP_END_CARD, LOOP_START_CARD,  # noqa: E402
                            PANEL_LED, ROWS, RUN_BUTTON, SIMULATOR_ICON, SETTINGS_CLOSED, SETTINGS_OPEN,
                            WAIT_CARD, dark, drag_card, lit)
from window_test import SKIP, THEME_BLUE, near, wait_for, without_network_prefix, x  # noqa: E402

MOST_GESTURES = 8


def main():
    parser = app_arguments()
    parser.add_argument("--locale", default="en_US", help="the system language the app sees")
    args = parser.parse_args()
    tool = missing_tool(("Xvfb", "xdotool", "xwininfo", "import", "convert", "ldd"))
    if tool:
        print(f"{tool} is not installed")
        return SKIP
    locale = args.locale
    artifacts = os.path.join(args.artifacts, "first-lesson-" + locale)
    os.makedirs(artifacts, exist_ok=True)

    with desktop(locale) as session:
        env = session.env
        prefix = without_network_prefix()
        app = session.app = App(args.app, env, artifacts, args.keep_loaded, 1, prefix=prefix)
        gestures = []

        def tap(name, point):
            gestures.append(name)
            app.tap(point)

        def lay(name, card, row):
            gestures.append(name)
            drag_card(app, env, card, ROWS[row])

        app.wait_for_pixels("the browser", f"1-browser-{locale}.png", [(AROUND_ROW, THEME_BLUE)])
        tap("Create new code", NEW_ITEM)
        app.wait_for_pixels("the editor", f"2-editor-{locale}.png", [(EDITOR_FIELD, WHITE), (EDITOR_FIELD_TOP, WHITE)])
        time.sleep(0.3)
        for name, card, row in (("repeat", LOOP_START_CARD, 10), ("LED on", LED_ON_CARD, 20), ("wait", WAIT_CARD, 30),
                                ("LED off", LED_OFF_CARD, 40), ("wait", WAIT_CARD, 50),
                                ("end of repeat", LOOP_END_CARD, 60)):
            lay(name, card, row)
        app.shot(f"3-program-{locale}.png")

        # Looking is no gesture: the bar is opened from here to see the selector, and only when the
        # board on the screen is chosen does Run get pressed. A board plugged into this machine
        # would be chosen instead: then the count says nothing.
        x(env, "xdotool", "mousemove", "0", "0")
        app.tap(SETTINGS_CLOSED)
        time.sleep(0.6)
        if not near(app.pixels(f"4-selector-{locale}.png", [SIMULATOR_ICON])[0], BOARD_GREEN, 12):
            print("a board is plugged in here: the board on the screen is not the first choice")
            return SKIP
        app.tap(SETTINGS_OPEN)
        time.sleep(0.6)

        tap("Run", RUN_BUTTON)
        # Blinking: the LED seen lit and seen dark. A look takes a screenshot, which on a busy
        # machine may take about as long as a blink, so looks go on until both are seen.
        seen = set()

        def blinked():
            colour = app.pixels(f"5-led-{locale}.png", [PANEL_LED])[0]
            seen.update({"lit"} if lit(colour) else {"dark"} if dark(colour) else set())
            return seen == {"lit", "dark"} or None

        wait_for("the simulated LED lit and dark", blinked, 30)

        print(f"first lesson: {len(gestures)} gestures: {', '.join(gestures)}")
        assert len(gestures) <= MOST_GESTURES, f"{len(gestures)} gestures: {gestures}"
        app.close(args.close)
        session.app = None
        return 0


if __name__ == "__main__":
    sys.exit(main())
