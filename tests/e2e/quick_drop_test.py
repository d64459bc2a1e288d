#!/usr/bin/env python3
"""Quick drops end to end in the real window: kestrel-cards in a private Xvfb display over a
temporary home. A palette card is pressed, moved in one, two or three pointer moves with no pause
and released about 50 ms later over a free row's head; each time the card must hold that row, as
read back from the saved program file. Play and stop are never pressed. Screenshots are kept as
artefacts."""

import os
import plistlib
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import (AROUND_ROW, EDITOR_FIELD, EDITOR_FIELD_TOP, LED_ON_IN_PALETTE, NEW_ITEM,  # noqa: E402
                          ROW_10, ROW_20, ROW_30, WHITE, App, desktop, start)
from window_test import SKIP, THEME_BLUE, wait_for, x  # noqa: E402


def quick_drop(app, start_point, end_point, moves):
    """Press, `moves` pointer moves with no pause between them, release 50 ms later: one command."""
    app.move(start_point)
    command = ["xdotool", "mousedown", "1"]
    for i in range(1, moves + 1):
        t = i / moves
        sx, sy = app.at((start_point[0] + (end_point[0] - start_point[0]) * t,
                         start_point[1] + (end_point[1] - start_point[1]) * t))
        command += ["mousemove", str(sx), str(sy)]
    command += ["sleep", "0.05", "mouseup", "1"]
    x(app.env, *command)


def held_rows(saves):
    """The rows the cards of the program file hold (-1 for a loose card), in row order."""
    path = os.path.join(saves, "1.plist")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        cards = plistlib.load(f)
    return sorted(c.get("row", -1) for c in cards)


def main():
    args, artifacts = start("quick-drop")
    if args is None:
        return SKIP

    with desktop("en_US") as session:
        app = session.app = App(args.app, session.env, artifacts, args.keep_loaded, 1)
        app.wait_for_pixels("the browser", "1-browser.png", [(AROUND_ROW, THEME_BLUE)])
        time.sleep(0.7)
        app.tap(NEW_ITEM)
        app.wait_for_pixels("the editor", "2-editor.png", [(EDITOR_FIELD, WHITE), (EDITOR_FIELD_TOP, WHITE)])
        time.sleep(0.3)

        expected = []
        for moves, (row, point) in zip((1, 2, 3), enumerate((ROW_10, ROW_20, ROW_30))):
            quick_drop(app, LED_ON_IN_PALETTE, point, moves)
            expected.append(row)
            wait_for(f"the card of {moves} move(s) on row {(row + 1) * 10} in the file",
                     lambda: held_rows(session.saves) == expected, 10)
            time.sleep(0.3)
            app.shot(f"3-dropped-in-{moves}-moves.png")

        app.close(args.close)
        session.app = None
        print("ok: a quick drop of 1, 2 or 3 moves connects the card, as the saved file says")
        return 0


if __name__ == "__main__":
    sys.exit(main())
