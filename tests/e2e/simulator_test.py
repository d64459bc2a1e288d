#!/usr/bin/env python3
"""The board on screen end to end: kestrel-cards in a private Xvfb display over a temporary home.
It lays LED on, wait, LED off and wait between the two cards of an endless loop, chooses the
Simulator in the board list by its icon, presses Run, sees the LED on the simulated board lit and then dark,
presses Stop, sees it keep the state it had, and closes the window; the app must end cleanly.

The Wi-Fi entry must never be chosen: the Simulator row is found in the list by its icon, and Run
is pressed only once the board selector shows the Simulator's icon. Where `unshare -n` works the app has loopback only besides."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import (AROUND_ROW, EDITOR_FIELD, EDITOR_FIELD_TOP, NEW_ITEM, WHITE, App,  # noqa: E402
                          desktop, start)
from window_test import SKIP, THEME_BLUE, near, wait_for, without_network_prefix, x  # noqa: E402

# The basic palette as it opens, all six cards between its arrows: LED on, LED off, wait 1 s,
# wait 3 s, repeat forever, end of repeat.
LED_ON_CARD = (180, 630)
LED_OFF_CARD = (180, 525)
WAIT_CARD = (180, 419)
LOOP_START_CARD = (180, 208)
LOOP_END_CARD = (180, 103)
# The rows' middles as the field opens, below the title's bar; row 60's card is dropped a little
# above its middle, clear of the bottom edge where the field would scroll.
ROWS = {10: (640, 644), 20: (640, 516), 30: (640, 388), 40: (640, 260), 50: (640, 132), 60: (640, 48)}
# The settings bar and the board list (rows 40 high, 2 apart, the first 5 above the box).
SETTINGS_CLOSED = (974, 36)
SETTINGS_OPEN = (974, 128)
PORT_BOX = (480, 61)
LIST_BOTTOM = 86
LIST_ROW = 42
SIMULATOR_ICON = (300, 63)  # the board on the screen of the selector's icon
# The same spot of a list row's icon (drawn at 0.8 of its size, 8 in from the box's left edge).
LIST_ICON_X = 354
BOARD_GREEN = (38, 150, 96)
RUN_BUTTON = (939, 384)
# The panel from x 752: its LED's yellow body, its Stop button.
PANEL_LED = (822, 488)
PANEL_STOP = (938, 42)


def choose_simulator(app):
    """Chooses the Simulator in the editor's board list: the row whose icon is the board on the
    screen (boards on USB come before it, Wi-Fi and the computer's own ports after). Returns once
    the selector shows the Simulator's icon, so that Run can never reach the Wi-Fi entry."""
    app.tap(SETTINGS_CLOSED)
    time.sleep(0.6)
    app.tap(PORT_BOX)
    frame_top = [(PORT_BOX[0], LIST_BOTTOM + 40 * n + 2 * (n - 1) + 2.5) for n in range(1, 9)]
    seen = []

    def list_rows():
        tops = app.pixels("3-board-list.png", frame_top)
        seen.append(next((n + 1 for n, colour in enumerate(tops) if near(colour, THEME_BLUE, 8)), 0))
        # Open once its frame (at least the Simulator and Wi-Fi) is the same in two looks.
        return seen[-1] if len(seen) >= 2 and seen[-1] == seen[-2] >= 2 else None

    rows = wait_for("the board list", list_rows, 10)
    icons = app.pixels("3-board-list-icons.png",
                       [(LIST_ICON_X, LIST_BOTTOM + LIST_ROW * n + 20 + 1.6) for n in range(rows)])
    matches = [n for n, colour in enumerate(icons) if near(colour, BOARD_GREEN, 12)]
    assert len(matches) == 1, f"the Simulator's row among {icons}"
    app.tap((PORT_BOX[0], LIST_BOTTOM + LIST_ROW * matches[0] + 20))
    wait_for("the Simulator's icon on the selector",
             lambda: near(app.pixels("3-simulator-chosen.png", [SIMULATOR_ICON])[0], BOARD_GREEN, 12), 10)


def lit(colour):
    return colour[0] > 200 and colour[1] > 150 and colour[2] < 120


def dark(colour):
    return not lit(colour) and abs(colour[0] - colour[2]) < 60


def drag_card(app, env, start, end):
    """One gesture: a card taken from the palette and laid on the field. Right and towards the
    middle while leaving the palette: a move to the right takes the card, and the card comes onto
    the field away from the edges where the field scrolls."""
    app.move(start)
    x(env, "xdotool", "mousedown", "1")
    time.sleep(0.1)
    turn = (start[0] + 110, start[1] + max(-170, min(170, 384 - start[1])))
    path = [(start[0] + (turn[0] - start[0]) * i / 8, start[1] + (turn[1] - start[1]) * i / 8)
            for i in range(1, 9)]
    path += [(turn[0] + (end[0] - turn[0]) * i / 20, turn[1] + (end[1] - turn[1]) * i / 20)
             for i in range(1, 21)]
    for point in path:
        app.move(point)
        time.sleep(0.02)
    time.sleep(0.1)
    x(env, "xdotool", "mouseup", "1")
    time.sleep(0.3)


def main():
    args, artifacts = start("simulator")
    if args is None:
        return SKIP

    with desktop("en_US") as session:
        env = session.env
        prefix = without_network_prefix()
        app = session.app = App(args.app, env, artifacts, args.keep_loaded, 1, prefix=prefix)

        def pixel(name, point):
            return app.pixels(name, [point])[0]

        # 1. A new program: the endless loop round LED on, wait, LED off, wait.
        app.wait_for_pixels("the browser", "1-browser.png", [(AROUND_ROW, THEME_BLUE)])
        app.tap(NEW_ITEM)
        app.wait_for_pixels("the editor", "1-editor.png", [(EDITOR_FIELD, WHITE), (EDITOR_FIELD_TOP, WHITE)])
        time.sleep(0.3)
        for card, row in ((LOOP_START_CARD, 10), (LED_ON_CARD, 20), (WAIT_CARD, 30), (LED_OFF_CARD, 40),
                          (WAIT_CARD, 50), (LOOP_END_CARD, 60)):
            drag_card(app, env, card, ROWS[row])
        app.shot("2-program.png")

        # 2. The Simulator from the board list.
        choose_simulator(app)
        app.tap(SETTINGS_OPEN)
        time.sleep(0.6)

        # 3. Run: the panel slides in; its LED lights, then goes dark, each within 3 s (the first
        # light within 6 s: the panel slides in first, and a screenshot on a busy machine is slow).
        app.tap(RUN_BUTTON)
        ran = time.monotonic()
        wait_for("the simulated LED lit", lambda: lit(pixel("4-led-lit.png", PANEL_LED)), 6)
        seen_lit = time.monotonic()
        assert seen_lit - ran < 6, f"lit after {seen_lit - ran:.1f} s"
        wait_for("the simulated LED dark", lambda: dark(pixel("5-led-dark.png", PANEL_LED)), 3)
        assert time.monotonic() - seen_lit < 3
        wait_for("the simulated LED lit again", lambda: lit(pixel("5-led-lit-again.png", PANEL_LED)), 3)

        # 4. Stop ends the program: the LED keeps the state it had, as on a board (it would change
        # within 1 s while the program runs).
        app.tap(PANEL_STOP)
        time.sleep(0.5)
        stopped_lit = lit(pixel("6-stopped.png", PANEL_LED))
        for i in range(3):
            colour = pixel(f"6-stopped-{i}.png", PANEL_LED)
            assert lit(colour) if stopped_lit else dark(colour), f"the LED is {colour} after Stop"
            time.sleep(1.0)

        # 5. The window closes and the app ends cleanly.
        app.close(args.close)
        session.app = None
        network = "loopback only" if prefix else "host network"
        print(f"simulator end to end: LED lit {seen_lit - ran:.2f} s after Run; network: {network}")
        return 0


if __name__ == "__main__":
    sys.exit(main())
