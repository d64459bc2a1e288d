#!/usr/bin/env python3
"""The real app over saved-program folders left damaged or hostile: a list nested 200,000 levels
deep, a program titled with 50 MB of text, a thumbnail that links to a picture elsewhere, and a
folder that cannot be used at all (a link to itself or to nowhere, a file in its place). Each
time kestrel-cards starts in a private Xvfb display, shows its browser and ends with status 0 on
SIGTERM, without a sanitizer report. Over an unusable folder a new program is laid out in the
editor: its save fails at once, the editor says so, and the return button still leads back to
the browser. Screenshots are kept as artefacts."""

import os
import plistlib
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import (AROUND_ROW, EDITOR_FIELD, EDITOR_FIELD_TOP, FIRST_PROGRAM,  # noqa: E402
                          LED_ON_IN_PALETTE, NEW_ITEM, RETURN_BUTTON, ROW_10, WHITE, App, desktop, start)
from window_test import SKIP, THEME_BLUE, near, wait_for  # noqa: E402

RED = (230, 20, 20)
# The save-failure notice: a pale yellow card under the editor's title, over the field.
NOTICE_FILL = (255, 246, 220)
NOTICE_STRIP = [(x, y) for x in range(300, 800, 20) for y in (700, 712, 724)]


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


def save_fails_in_the_editor(name, saves):
    """Lays a card in a new program: the save ends at once without a file, the notice shows, and
    the editor still goes back to the browser."""
    def on_screen(app):
        app.tap(NEW_ITEM)
        app.wait_for_pixels("the editor", f"{name}-editor.png", [(EDITOR_FIELD, WHITE), (EDITOR_FIELD_TOP, WHITE)])
        time.sleep(0.3)
        app.drag(LED_ON_IN_PALETTE, ROW_10)
        wait_for("the save-failure notice",
                 lambda: any(near(p, NOTICE_FILL, 8) for p in app.pixels(f"{name}-notice.png", NOTICE_STRIP)), 20)
        app.tap(RETURN_BUTTON)
        app.wait_for_pixels("the browser after the editor", f"{name}-browser-again.png",
                            [(AROUND_ROW, THEME_BLUE)], 30)
        assert not os.path.exists(os.path.join(saves, "1.plist")), "a program file was written"
    return on_screen


def linked_to_itself(saves, scratch):
    os.rmdir(saves)
    os.symlink("savedatas", saves)

    def after_exit():
        assert os.readlink(saves) == "savedatas", "the link was changed"
    return save_fails_in_the_editor("linked-to-itself", saves), after_exit


def linked_to_nowhere(saves, scratch):
    os.rmdir(saves)
    os.symlink(os.path.join(scratch, "nowhere"), saves)

    def after_exit():
        assert os.path.islink(saves) and not os.path.exists(os.path.join(scratch, "nowhere"))
    return save_fails_in_the_editor("linked-to-nowhere", saves), after_exit


def file_in_its_place(saves, scratch):
    os.rmdir(saves)
    with open(saves, "w") as f:
        f.write("not a folder")

    def after_exit():
        with open(saves) as f:
            assert f.read() == "not a folder", "the file in the folder's place was changed"
    return save_fails_in_the_editor("file-in-its-place", saves), after_exit


CASES = [
    ("deep-list", deep_list),
    ("50-MB-title", long_title),
    ("linked-thumbnail", linked_thumbnail),
    ("savedatas-linked-to-itself", linked_to_itself),
    ("savedatas-linked-to-nowhere", linked_to_nowhere),
    ("savedatas-a-file", file_in_its_place),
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
