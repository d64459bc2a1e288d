#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks what a desktop needs: the executable,
its resources beside it, a desktop entry that names both and the shared program's file type, that
type for the MIME database, and the icon."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from xml.etree import ElementTree


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()

    prefix = tempfile.mkdtemp(prefix="kestrel-install-")
    try:
        done = subprocess.run([args.cmake, "--install", args.build, "--prefix", prefix],
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, done.stderr

        def path(*parts):
            return os.path.join(prefix, *parts)

        exe = path("bin", "kestrel-cards")
        assert os.access(exe, os.X_OK), "no executable"
        resources = path("share", "kestrel-cards", "resources")
        # The icon is a resource too: the window shows it.
        for needed in ("file.csv", "fonts/KestrelMono-1.2.ttf", "res/r_record_beginning.png",
                       "res/alert_window_pink.png", "res_en", "icon/kestrel-cards.png"):
            assert os.path.exists(os.path.join(resources, needed)), f"missing resource {needed}"

        entry = path("share", "applications", "kestrel-cards.desktop")
        with open(entry, encoding="utf-8") as f:
            lines = dict(line.strip().split("=", 1) for line in f if "=" in line)
        assert lines.get("Type") == "Application", lines
        # Files opened with the app come as arguments; the entry names the shared program's type.
        assert lines.get("Exec") == "kestrel-cards %F", lines
        assert "application/x-kestrel-cards" in lines.get("MimeType", "").split(";"), lines
        mime = ElementTree.parse(path("share", "mime", "packages", "kestrel-cards.xml"))
        namespace = "{http://www.freedesktop.org/standards/shared-mime-info}"
        types = mime.getroot().findall(namespace + "mime-type")
        assert [t.get("type") for t in types] == ["application/x-kestrel-cards"], types
        assert [g.get("pattern") for g in types[0].findall(namespace + "glob")] == ["*.kcards"]
        assert lines.get("Icon") == "kestrel-cards", lines
        icon = path("share", "icons", "hicolor", "256x256", "apps", "kestrel-cards.png")
        assert os.path.getsize(icon) > 0, "no icon"
        print("ok: executable, resources, desktop entry, file type, icon")
        return 0
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
