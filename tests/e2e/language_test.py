#!/usr/bin/env python3
"""The language of the real app follows the locale variables as other programs' messages do:
with LANG=en_US.UTF-8 and LC_ALL=ja_JP.UTF-8 the browser is Japanese. The item for a new program
is compared with the same item of a plainly Japanese and a plainly English start, in one Xvfb
display; each start must end cleanly under the sanitizers. Screenshots are kept as artefacts."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_test import (SKIP, THEME_BLUE, AppProcess, app_environment, geometry, near,  # noqa: E402
                         read_pixels, start_xvfb, wait_for, x)

# The title under the item for a new program ("あたらしくはじめる" / "Create new code"), in window
# pixels (y down): 300 wide under the picture of the first cell.
TITLE = (362, 535, 300, 60)
AROUND_ROW = (100, 384)  # theme blue once the browser is up
LOCALE_VARIABLES = ("LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE")


def title_of_new_item(args, env, variables, artifacts, name):
    """Starts the app under `variables` (the other locale variables unset), keeps a picture of the
    new item's title, closes the app and checks its exit."""
    env = {k: v for k, v in env.items() if k not in LOCALE_VARIABLES}
    env.update(variables)
    process = AppProcess(args.app, app_environment(env, args.app, args.keep_loaded),
                         os.path.join(artifacts, f"{name}-stderr.txt"))
    try:
        def find_window():
            if process.poll() is not None:
                raise AssertionError(f"the app exited early with {process.returncode}")
            found = x(env, "xdotool", "search", "--onlyvisible", "--name", "^KestrelApps$").stdout.split()
            return found[0] if found else None

        window = wait_for("the KestrelApps window", find_window, 30)
        left, top, width, height = geometry(env, window)
        assert (width, height) == (1024, 768), f"window is {width}x{height}"
        whole = os.path.join(artifacts, f"{name}.png")

        def browser_shown():
            x(env, "import", "-window", "root", "-crop", f"1024x768+{left}+{top}", whole)
            return near(read_pixels(whole, [AROUND_ROW])[0], THEME_BLUE, 8)

        wait_for("the browser", browser_shown, 20)
        title = os.path.join(artifacts, f"{name}-title.png")
        # Drawn with the row: the title is there once the blue is.
        subprocess.run(["convert", whole, "+repage", "-crop", "{2}x{3}+{0}+{1}".format(*TITLE), "+repage", title],
                       check=True, timeout=20)
        closed = subprocess.run([args.close, window], env=env, timeout=20)
        assert closed.returncode == 0, "could not send the close request"
        process.finish()
        process = None
        return title
    finally:
        if process is not None:
            process.kill()


def differing_pixels(a, b):
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", a, b, "null:"],
                            capture_output=True, text=True, timeout=20)
    return int(float(result.stderr.split()[0]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--close", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--keep-loaded", help="library preloaded so that run-time loaded ones stay")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xwininfo", "import", "convert", "compare", "ldd"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed")
            return SKIP
    artifacts = os.path.join(args.artifacts, "language")
    os.makedirs(artifacts, exist_ok=True)

    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="kestrel-e2e-language-")
    try:
        env = dict(os.environ)
        env.update({
            "DISPLAY": display,
            "SDL_VIDEODRIVER": "x11",
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
        })
        env.pop("SDL_AUDIODRIVER", None)
        mixed = title_of_new_item(args, env, {"LANG": "en_US.UTF-8", "LC_ALL": "ja_JP.UTF-8"}, artifacts,
                                  "lang-en-lc-all-ja")
        japanese = title_of_new_item(args, env, {"LANG": "ja_JP.UTF-8"}, artifacts, "japanese")
        english = title_of_new_item(args, env, {"LANG": "en_US.UTF-8"}, artifacts, "english")

        assert differing_pixels(japanese, english) > 200, "the two languages' titles look alike"
        assert differing_pixels(mixed, japanese) == 0, "LC_ALL=ja_JP.UTF-8 over LANG=en_US.UTF-8 is not Japanese"
        print("ok: LC_ALL=ja_JP.UTF-8 over LANG=en_US.UTF-8 shows the Japanese browser; clean exits")
        return 0
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
