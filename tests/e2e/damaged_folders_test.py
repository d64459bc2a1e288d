#!/usr/bin/env python3
"""The real app over saved-program folders left damaged or hostile: a list nested 200,000 levels
deep, a program titled with 50 MB of text, a thumbnail that links to a picture elsewhere. Each
time kestrel-cards starts in a private Xvfb display, shows its browser and ends with status 0 on
SIGTERM, without a sanitizer report. Screenshots are kept as artefacts."""

import os
import plistlib
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import AROUND_ROW, FIRST_PROGRAM, App, desktop, start  # noqa: E402
from window_test import SKIP, THEME_BLUE, near  # noqa: E402

RED = (230, 20, 20)


def record(n, title):
    return {"identifier": n, "title": title, "path": f"savedatas/{n}.plist",
            "imagepath": f"savedatas/img{n}.png", "modify": "2024/1/1 0:0:0"}


def write_list(saves, records):
    with open(os.path.join(saves, "list.plist"), "wb") as f:
        plistlib.dump({"lastid": max(r["identifier"] for r in records), "datas": records}, f)


def write_program(saves, n):
    card = {"tab": 0, "index": 0, "x": 700, "y": 5400, "zorder": 0, "value": ""}
    with open(os.path.join(saves, f"{n}.plist"), "wb") as f:
        plistlib.dump([card], f)


def red_png(path):
    subprocess.run(["convert", "-size", "570x570", "xc:rgb(230,20,20)", path], check=True, timeout=30)


def deep_list(saves, scratch):
    write_program(saves, 1)
    levels = 200_000
    with open(os.path.join(saves, "list.plist"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n'
                "<dict><key>lastid</key><integer>1</integer><key>datas</key>")
        f.write("<array>" * levels + "</array>" * levels)
        f.write("</dict>\n</plist>\n")

    def after_exit():
        assert os.path.exists(os.path.join(saves, "list.plist.damaged")), "the deep list is not kept aside"
        with open(os.path.join(saves, "list.plist"), "rb") as f:
            listed = [r["identifier"] for r in plistlib.load(f)["datas"]]
        assert listed == [1], f"the rebuilt list holds {listed}"
    return None, after_exit


def long_title(saves, scratch):
    write_program(saves, 1)
    title = "a very long title " * (50 * 1024 * 1024 // 18)
    write_list(saves, [record(1, title)])
    return None, None


def linked_thumbnail(saves, scratch):
    write_program(saves, 1)
    write_list(saves, [record(1, "linked")])
    picture = os.path.join(scratch, "picture.png")
    red_png(picture)
    os.symlink(picture, os.path.join(saves, "img1.png"))

    def on_screen(app):
        seen = app.pixels("linked-thumbnail.png", [FIRST_PROGRAM])[0]
        assert not near(seen, RED, 40), "the linked picture is shown"
    return on_screen, None


CASES = [
    ("deep-list", deep_list),
    ("50-MB-title", long_title),
    ("linked-thumbnail", linked_thumbnail),
]


def main():
    args, artifacts = start("damaged-folders")
    if args is None:
        return SKIP
    for name, lay_out in CASES:
        with desktop("en_US") as session:
            os.makedirs(session.saves)
            on_screen, after_exit = lay_out(session.saves, session.home)
            app = session.app = App(args.app, session.env, artifacts, args.keep_loaded, name)
            app.wait_for_pixels(f"the browser over {name}", f"{name}.png", [(AROUND_ROW, THEME_BLUE)], 60)
            if on_screen:
                on_screen(app)
            app.process.process.send_signal(signal.SIGTERM)
            app.process.finish(timeout=60)
            session.app = None
            if after_exit:
                after_exit()
        print(f"ok: {name}: started, showed the browser, ended with 0 on SIGTERM")
    return 0


if __name__ == "__main__":
    sys.exit(main())
