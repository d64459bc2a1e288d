#!/usr/bin/env python3
"""`kestrel-cards --print FILE.kcards OUT.pdf` end to end: the real executable, with no display at
all, prints a shared program to a PDF that poppler's tools read back (page size by the locale,
the title in Japanese, the rows' line numbers and program text), and refuses damaged, newer and
missing files with a line that says why and status 1, wrong arguments with status 2. Nothing is
written for a file refused. Each run must end cleanly under the sanitizers."""

import argparse
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_test import SKIP, app_environment, check_clean_exit  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "programs",
                       "hikaru.kcards")


def run_print(app, keep_loaded, env, arguments, log):
    env = app_environment(env, app, keep_loaded)
    with open(log, "wb") as err:
        code = subprocess.run([app, *arguments], env=env, stderr=err, timeout=120).returncode
    with open(log, encoding="utf-8", errors="replace") as f:
        return code, f.read()


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True, timeout=60, check=True).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--close")
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--keep-loaded")
    args = parser.parse_args()
    if shutil.which("pdfinfo") is None or shutil.which("pdftotext") is None:
        print("poppler-utils is not installed")
        return SKIP
    artifacts = os.path.join(args.artifacts, "print-command")
    os.makedirs(artifacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="kestrel-print-")
    try:
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "LC_PAPER", "LANGUAGE"):
            env.pop(name, None)
        env.update({"HOME": work, "XDG_DATA_HOME": os.path.join(work, "data"), "LANG": "en_US.UTF-8",
                    "LC_ALL": "en_US.UTF-8"})

        # A program shared for jam, printed for latte in a Letter locale, then as shared in an A4 one.
        out = os.path.join(artifacts, "hikaru-latte.pdf")
        code, log = run_print(args.app, args.keep_loaded, env,
                              ["--print", FIXTURE, out, "--target", "latte"],
                              os.path.join(artifacts, "latte-stderr.txt"))
        check_clean_exit(code, os.path.join(artifacts, "latte-stderr.txt"))
        info = tool("pdfinfo", out)
        assert "Pages:           1\n" in info and "(letter)" in info, info
        text = tool("pdftotext", "-enc", "UTF-8", "-layout", out, "-")
        for expected in ("ひかる ライト", "Program for latte boards", "led(1);", "led(0);"):
            assert expected in text, f"{expected!r} not in:\n{text}"
        lines = [line.split() for line in text.splitlines() if line.split()]
        numbers = [words[0] for words in lines if words[0] in ("10", "20", "30")]
        assert numbers == ["10", "20", "30"], text

        env_a4 = dict(env, LC_ALL="ja_JP.UTF-8", LANG="ja_JP.UTF-8")
        out = os.path.join(artifacts, "hikaru-jam.pdf")
        code, log = run_print(args.app, args.keep_loaded, env_a4, ["--print", FIXTURE, out],
                              os.path.join(artifacts, "jam-stderr.txt"))
        check_clean_exit(code, os.path.join(artifacts, "jam-stderr.txt"))
        info = tool("pdfinfo", out)
        assert "(A4)" in info, info
        text = tool("pdftotext", "-enc", "UTF-8", "-layout", out, "-")
        for expected in ("ひかる ライト", "jam ボードの プログラム", "10 LED 1", "30 LED 0"):
            assert expected in text, f"{expected!r} not in:\n{text}"

        # Refused: each says why, exits 1 and writes nothing.
        with open(FIXTURE, "rb") as f:
            program = plistlib.load(f)
        newer = dict(program, version=3, **{"minimum-version": 2})
        newer_path = os.path.join(work, "newer.kcards")
        with open(newer_path, "wb") as f:
            plistlib.dump(newer, f)
        damaged_path = os.path.join(work, "damaged.kcards")
        with open(damaged_path, "wb") as f:
            f.write(b"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>cards</key>")
        refused = [
            (newer_path, 1, "made by a newer Kestrel Cards"),
            (damaged_path, 1, "not a Kestrel Cards program, or damaged"),
            (os.path.join(work, "missing.kcards"), 1, "no such file"),
        ]
        for i, (path, status, reason) in enumerate(refused):
            out = os.path.join(work, f"refused-{i}.pdf")
            code, log = run_print(args.app, args.keep_loaded, env, ["--print", path, out],
                                  os.path.join(artifacts, f"refused-{i}-stderr.txt"))
            assert code == status and reason in log, f"{path}: status {code}, said:\n{log}"
            assert not os.path.exists(out), f"{out} written for a refused file"
        # Arguments that make no command: status 2 and how to call it.
        usage = (["--print"], ["--print", FIXTURE], ["--print", FIXTURE, "x.pdf", "--target", "z80"])
        for i, arguments in enumerate(usage):
            code, log = run_print(args.app, args.keep_loaded, env, arguments,
                                  os.path.join(artifacts, f"usage-{i}-stderr.txt"))
            assert code == 2 and "usage: kestrel-cards --print" in log, (arguments, code, log)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("printed and refused as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
