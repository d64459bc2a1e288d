#!/usr/bin/env python3
"""F11 under a real window manager: kestrel-cards in a private Xvfb display run by openbox. F11
makes the window cover the screen, with the browser's blue to every edge (no bars), and F11 again
gives back the window at the size it had, both at the size it opens with and after the user
resized it to 16:9. Screenshots are kept as artefacts."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import App, app_arguments, desktop, missing_tool  # noqa: E402
from window_test import SKIP, THEME_BLUE, geometry, near, read_pixels, wait_for, x  # noqa: E402

SCREEN = (1920, 1080)


def window_manager_running(env):
    return "window id" in x(env, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout


def is_full_screen(env, window):
    return "_NET_WM_STATE_FULLSCREEN" in x(env, "xprop", "-id", window, "_NET_WM_STATE").stdout


def blue_at_edges(env, path, box):
    """Whether the screen shows the theme blue just inside each edge of `box` (left, top, width,
    height): at the corners and halfway along the sides."""
    left, top, width, height = box
    right, bottom = left + width - 3, top + height - 3
    points = [(left + 2, top + 2), (right, top + 2), (left + 2, bottom), (right, bottom),
              (left + 2, top + height // 2), (right, top + height // 2)]
    x(env, "import", "-window", "root", path)
    return all(near(p, THEME_BLUE, 8) for p in read_pixels(path, points))


def main():
    parser = app_arguments()
    parser.add_argument("--locale", default="en_US", help="the system language the app sees")
    args = parser.parse_args()
    tool = missing_tool(("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import", "convert", "ldd"))
    if tool:
        print(f"{tool} is not installed")
        return SKIP
    artifacts = os.path.join(args.artifacts, "fullscreen-" + args.locale)
    os.makedirs(artifacts, exist_ok=True)

    with desktop(args.locale, screen=f"{SCREEN[0]}x{SCREEN[1]}x24") as session:
        env = session.env
        log = open(os.path.join(artifacts, "openbox-stderr.txt"), "wb")
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=log, stderr=log)
        try:
            wait_for("openbox", lambda: wm.poll() is None and window_manager_running(env), 20)
            app = App(args.app, env, artifacts, args.keep_loaded, "fullscreen")
            session.app = app
            window = app.window

            def toggle_and_check(name):
                before = geometry(env, window)
                x(env, "xdotool", "windowactivate", "--sync", window)
                app.key("F11")
                wait_for("full screen", lambda: is_full_screen(env, window) and
                         geometry(env, window) == (0, 0) + SCREEN, 20)
                wait_for("the blue to every edge of the screen",
                         lambda: blue_at_edges(env, os.path.join(artifacts, f"{name}-full.png"), (0, 0) + SCREEN),
                         20)
                app.key("F11")
                wait_for(f"the window back at {before[2]}x{before[3]}",
                         lambda: not is_full_screen(env, window) and geometry(env, window)[2:] == before[2:], 20)
                after = geometry(env, window)
                wait_for("the blue to every edge of the window",
                         lambda: blue_at_edges(env, os.path.join(artifacts, f"{name}-back.png"), after), 20)

            wait_for("the browser", lambda: blue_at_edges(env, os.path.join(artifacts, "start.png"),
                                                          geometry(env, window)), 20)
            toggle_and_check("opened")

            # Resized by the user to 16:9: the strip widens, no bars; full screen and back again.
            x(env, "xdotool", "windowsize", window, "1280", "720")
            wait_for("the resize", lambda: geometry(env, window)[2:] == (1280, 720), 10)
            wait_for("the blue to every edge of the 16:9 window",
                     lambda: blue_at_edges(env, os.path.join(artifacts, "wide.png"), geometry(env, window)), 20)
            toggle_and_check("wide")

            session.app = None
            app.close(args.close)
            print("ok: F11 covers the screen without bars and gives the window back at its size")
            return 0
        finally:
            wm.terminate()
            wm.wait()
            log.close()


if __name__ == "__main__":
    sys.exit(main())
