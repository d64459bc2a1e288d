#!/usr/bin/env python3
"""Step and try one card end to end: kestrel-cards in a private Xvfb display over a temporary home.
It lays LED on, wait and LED off on the first three rows, chooses the Simulator in the board list,
runs the program once (which opens the board's panel, and the stepping buttons above it), presses
Step three times and sees the simulated board's LED lit, still lit over the wait, then
dark; then taps the LED on card in the palette and its play mark, and sees the LED lit again at
once. The window closes and the app must end cleanly.

As in the Simulator's run test, the Wi-Fi entry is never chosen: Step is pressed only once the
board selector shows the Simulator's icon. Where `unshare -n` works the app has loopback only."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import AROUND_ROW, EDITOR_FIELD, EDITOR_FIELD_TOP, NEW_ITEM, WHITE, App, desktop, start  # noqa: E402
from simulator_test import (LED_OFF_CARD, LED_ON_CARD, PANEL_LED, RUN_BUTTON, ROWS, SETTINGS_OPEN,  # noqa: E402
                            WAIT_CARD, choose_simulator, dark, drag_card, lit)
from window_test import SKIP, THEME_BLUE, wait_for, without_network_prefix  # noqa: E402

# The Step button, first of the three above the player and the panel.
STEP = (883, 626)
# The play mark in the top right corner of the palette's first card (shown at 0.8: its right edge
# at 264, its top at 673).
PALETTE_MARK = (248, 660)


def main():
    args, artifacts = start("stepping")
    if args is None:
        return SKIP

    with desktop("en_US") as session:
        env = session.env
        prefix = without_network_prefix()
        app = session.app = App(args.app, env, artifacts, args.keep_loaded, 1, prefix=prefix)

        def pixel(name, point):
            return app.pixels(name, [point])[0]

        # 1. LED on, wait, LED off.
        app.wait_for_pixels("the browser", "1-browser.png", [(AROUND_ROW, THEME_BLUE)])
        app.tap(NEW_ITEM)
        app.wait_for_pixels("the editor", "1-editor.png", [(EDITOR_FIELD, WHITE), (EDITOR_FIELD_TOP, WHITE)])
        time.sleep(0.3)
        drag_card(app, env, LED_ON_CARD, ROWS[10])
        drag_card(app, env, WAIT_CARD, ROWS[20])
        drag_card(app, env, LED_OFF_CARD, ROWS[30])
        app.shot("2-program.png")

        # 2. The Simulator from the board list.
        choose_simulator(app)
        app.tap(SETTINGS_OPEN)
        time.sleep(0.6)

        # 3. Run opens the panel, above which the stepping buttons show; the program runs to its end.
        app.tap(RUN_BUTTON)
        time.sleep(2.5)
        wait_for("the LED dark at the program's end", lambda: dark(pixel("4-run-end.png", PANEL_LED)), 6)
        app.shot("4-panel.png")
        # Step: the program again from its start, held after LED on.
        app.tap(STEP)
        wait_for("the LED lit by the first step", lambda: lit(pixel("4-step-1.png", PANEL_LED)), 6)
        time.sleep(0.5)
        # Step: the wait, shown as a countdown; the LED stays lit, however long we look.
        app.tap(STEP)
        for i in range(3):
            time.sleep(0.7)
            colour = pixel(f"5-step-2-{i}.png", PANEL_LED)
            assert lit(colour), f"the LED is {colour} over the wait"
        # Step: LED off.
        app.tap(STEP)
        wait_for("the LED dark after the third step", lambda: dark(pixel("6-step-3.png", PANEL_LED)), 3)

        # 4. Try one card: a tap on LED on in the palette puts the play mark on it; a tap on the
        # mark lights the LED at once.
        app.tap(LED_ON_CARD)
        time.sleep(0.5)
        app.shot("7-mark.png")
        app.tap(PALETTE_MARK)
        wait_for("the LED lit by the try", lambda: lit(pixel("8-tried.png", PANEL_LED)), 3)

        # 5. The window closes and the app ends cleanly.
        app.close(args.close)
        session.app = None
        network = "loopback only" if prefix else "host network"
        print(f"stepping end to end: three steps and a try; network: {network}")
        return 0


if __name__ == "__main__":
    sys.exit(main())
