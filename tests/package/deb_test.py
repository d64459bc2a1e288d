#!/usr/bin/env python3
"""Installs the Debian package with apt-get, checks what it put in place, starts the installed
app to its first frame in a private Xvfb display, and removes the package again."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from window_test import start_xvfb  # noqa: E402

INSTALLED = [
    "/usr/bin/kestrel-cards",
    "/usr/share/kestrel-cards/resources/file.csv",
    "/usr/share/kestrel-cards/resources/fonts/KestrelMono-1.2.ttf",
    "/usr/share/applications/kestrel-cards.desktop",
    "/usr/share/mime/packages/kestrel-cards.xml",
    "/usr/share/icons/hicolor/256x256/apps/kestrel-cards.png",
]


def apt(*args):
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "-y", "-qq", *args], env=env, check=True, stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    info = subprocess.run(["dpkg-deb", "--field", args.deb, "Package", "Depends"], capture_output=True,
                          text=True, check=True).stdout
    print(info.strip())
    for needed in ("libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-ttf-2.0-0", "libserialport0", "libplist3",
                   "libcairo2"):
        assert needed in info, f"the package does not depend on {needed}"

    apt("install", "--no-install-recommends", os.path.abspath(args.deb))
    xvfb = None
    home = tempfile.mkdtemp(prefix="kestrel-package-")
    try:
        for path in INSTALLED:
            assert os.path.exists(path), f"{path} is not installed"
        xvfb, display = start_xvfb(first=190)
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", HOME=home,
                   XDG_DATA_HOME=os.path.join(home, "data"), KESTREL_EXIT_AFTER_FIRST_FRAME="1")
        log = os.path.join(args.artifacts, "installed-app-stderr.txt")
        with open(log, "wb") as err:
            # Started from elsewhere, so that it finds its resources where the package put them.
            run = subprocess.run(["kestrel-cards"], cwd=home, env=env, stderr=err, timeout=120)
        with open(log, encoding="utf-8", errors="replace") as f:
            text = f.read()
        assert run.returncode == 0, f"the installed app exited with {run.returncode}:\n{text[-3000:]}"
        saved = os.path.join(home, "data", "Kestrel", "KestrelCards", "savedatas")
        assert os.path.isdir(saved), "the installed app made no data folder"
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)
        apt("remove", "kestrel-cards")
    for path in INSTALLED:
        assert not os.path.exists(path), f"{path} is left after the removal"
    print("ok: installed, started to its first frame, removed")
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
