#!/usr/bin/env python3
"""The language of the real app follows the locale variables as other programs' messages do:
with LANG=en_US.UTF-8 and LC_ALL=ja_JP.UTF-8 the browser is Japanese. The item for a new program
is compared with the same item of a plainly Japanese and a plainly English start, in one Xvfb
display; each start must end cleanly under the sanitizers. Screenshots are kept as artefacts."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import AROUND_ROW, App, desktop, start  # noqa: E402
from window_test import SKIP, THEME_BLUE  # noqa: E402

# The title under the item for a new program ("あたらしくはじめる" / "Create new code"), in window
# pixels (y down): 300 wide under the picture of the first cell.
TITLE = (362, 535, 300, 60)
LOCALE_VARIABLES = ("LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE")


def title_of_new_item(args, session, variables, artifacts, name):
    """Starts the app under `variables` (the other locale variables unset), keeps a picture of the
    new item's title, closes the app and checks its exit."""
    env = {k: v for k, v in session.env.items() if k not in LOCALE_VARIABLES}
    env.update(variables)
    app = session.app = App(args.app, env, artifacts, args.keep_loaded, name)
    app.wait_for_pixels("the browser", f"{name}.png", [(AROUND_ROW, THEME_BLUE)])
    # Drawn with the row: the title is there once the blue is.
    title = os.path.join(artifacts, f"{name}-title.png")
    subprocess.run(["convert", os.path.join(artifacts, f"{name}.png"), "+repage", "-crop",
                    "{2}x{3}+{0}+{1}".format(*TITLE), "+repage", title], check=True, timeout=20)
    app.close(args.close)
    session.app = None
    return title


def differing_pixels(a, b):
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", a, b, "null:"],
                            capture_output=True, text=True, timeout=20)
    return int(float(result.stderr.split()[0]))


def main():
    args, artifacts = start("language", ("Xvfb", "xdotool", "xwininfo", "import", "convert", "compare", "ldd"))
    if args is None:
        return SKIP

    with desktop("en_US") as session:
        mixed = title_of_new_item(args, session, {"LANG": "en_US.UTF-8", "LC_ALL": "ja_JP.UTF-8"}, artifacts,
                                  "lang-en-lc-all-ja")
        japanese = title_of_new_item(args, session, {"LANG": "ja_JP.UTF-8"}, artifacts, "japanese")
        english = title_of_new_item(args, session, {"LANG": "en_US.UTF-8"}, artifacts, "english")

    assert differing_pixels(japanese, english) > 200, "the two languages' titles look alike"
    assert differing_pixels(mixed, japanese) == 0, "LC_ALL=ja_JP.UTF-8 over LANG=en_US.UTF-8 is not Japanese"
    print("ok: LC_ALL=ja_JP.UTF-8 over LANG=en_US.UTF-8 shows the Japanese browser; clean exits")
    return 0


if __name__ == "__main__":
    sys.exit(main())
