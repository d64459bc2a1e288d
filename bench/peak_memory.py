#!/usr/bin/env python3
"""Peak memory of kestrel-cards with 200 saved programs and a full field (target: under 120 MB).

Stores the programs in a temporary home with the app's own save code (peak_memory_programs), runs
the Release app in a private Xvfb display, scrolls the browser to the last program and back, opens
the first program (40 row cards and 300 loose ones), zooms out and scrolls its field to the bottom
and back, and reads VmHWM from /proc/<pid>/status after each step. Run and stop are never pressed;
where `unshare -n` works the app runs without any network but loopback besides.

    bench/peak_memory.py --build build-perf [--programs 200] [--loose 300] [--no-browser-scroll]
                         [--artifacts DIR]

Exits 0 when the peak is under the target, 1 when it is not, 77 when a tool is missing."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The end-to-end tests' helpers: waiting, a private Xvfb, reading pixels back.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from window_test import read_pixels, start_xvfb, wait_for, without_network_prefix  # noqa: E402

TARGET_MB = 120
THEME_BLUE = (105, 208, 238)
WHITE = (255, 255, 255)
# Design points, 1024 by 768 with y up.
AROUND_ROW = (100, 384)
FIRST_PROGRAM = (862, 384)
EDITOR_FIELD = (350, 400)
FIELD_MIDDLE = (700, 400)


def run(env, *args):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=60)


def memory(pid):
    """VmRSS and VmHWM in MiB."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) / 1024
    return values["VmRSS"], values["VmHWM"]


class Window:
    def __init__(self, env, process):
        self.env = env
        self.process = process

        def find():
            if process.poll() is not None:
                raise AssertionError(f"the app exited early with {process.returncode}")
            found = run(env, "xdotool", "search", "--onlyvisible", "--name", "^KestrelApps$").stdout.split()
            return found[0] if found else None

        self.id = wait_for("the KestrelApps window", find, 30)
        info = run(env, "xwininfo", "-id", self.id).stdout
        fields = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        self.left = int(fields["Absolute upper-left X"])
        self.top = int(fields["Absolute upper-left Y"])

    def move(self, point):
        run(self.env, "xdotool", "mousemove", "--sync", str(self.left + int(point[0])),
            str(self.top + 767 - int(point[1])))

    def click(self, point, button=1, repeat=1):
        self.move(point)
        run(self.env, "xdotool", "click", "--repeat", str(repeat), "--delay", "8", str(button))

    def shot(self, path):
        run(self.env, "import", "-window", "root", "-crop", f"1024x768+{self.left}+{self.top}", path)
        return path

    def pixel(self, path, point):
        return read_pixels(self.shot(path), [(point[0], 767 - point[1])])[0]

    def wait_for_colour(self, what, path, point, colour, timeout=30):
        wait_for(what, lambda: all(abs(a - b) <= 8 for a, b in zip(self.pixel(path, point), colour)), timeout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-perf", help="the Release build tree")
    parser.add_argument("--programs", type=int, default=200)
    parser.add_argument("--loose", type=int, default=300, help="loose cards beside the 40 row cards")
    parser.add_argument("--no-browser-scroll", action="store_true",
                        help="open the program without first scrolling the browser to its end")
    parser.add_argument("--artifacts", help="where the screenshots go (default: a temporary folder)")
    args = parser.parse_args()

    app = os.path.join(args.build, "src", "app", "kestrel-cards")
    store = os.path.join(args.build, "bench", "peak_memory_programs")
    for path in (app, store):
        if not os.access(path, os.X_OK):
            print(f"{path} is not built (cmake --build {args.build} --target kestrel-cards peak_memory_programs)")
            return 77
    for tool in ("Xvfb", "xdotool", "xwininfo", "import", "convert"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed")
            return 77

    home = tempfile.mkdtemp(prefix="kestrel-peak-home-")
    artifacts = args.artifacts or os.path.join(home, "shots")
    os.makedirs(artifacts, exist_ok=True)
    xvfb = process = None
    stages = []
    try:
        data = os.path.join(home, "data")
        folder = os.path.join(data, "Kestrel", "KestrelCards") + "/"
        subprocess.run([store, folder, str(args.programs), str(args.loose)], check=True, timeout=300)

        xvfb, display = start_xvfb(160, "1280x1024x24")
        env = dict(os.environ)
        for key in ("SDL_AUDIODRIVER", "KESTREL_EXIT_AFTER_FIRST_FRAME"):
            env.pop(key, None)
        env.update({"DISPLAY": display, "SDL_VIDEODRIVER": "x11", "HOME": home, "XDG_DATA_HOME": data,
                    "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8", "LANGUAGE": "en_US"})
        prefix = without_network_prefix()
        process = subprocess.Popen(prefix + [app], env=env)
        window = Window(env, process)

        def record(stage):
            time.sleep(1.0)  # the frames after the step
            rss, hwm = memory(process.pid)
            stages.append((stage, rss, hwm))

        window.wait_for_colour("the browser", os.path.join(artifacts, "1-browser.png"), AROUND_ROW, THEME_BLUE)
        record(f"browser shown, {args.programs} programs")

        if args.programs > 0 and not args.no_browser_scroll:
            # The whole row: a cell every 350 units, 60 units a notch.
            notches = (args.programs * 350) // 60 + 20
            window.click(FIELD_MIDDLE, 5, notches)
            window.shot(os.path.join(artifacts, "2-browser-end.png"))
            window.click(FIELD_MIDDLE, 4, notches)
            record("browser scrolled to the end and back")

        if args.programs > 0:
            window.click(FIRST_PROGRAM)
            window.wait_for_colour("the editor", os.path.join(artifacts, "3-editor.png"), EDITOR_FIELD, WHITE)
            record(f"editor open, 40 row cards + {args.loose} loose")

            window.click(FIELD_MIDDLE, 2)  # zoomed out to half
            time.sleep(0.5)
            window.shot(os.path.join(artifacts, "4-editor-zoomed-out.png"))
            window.click(FIELD_MIDDLE, 5, 600)
            window.shot(os.path.join(artifacts, "5-editor-bottom.png"))
            window.click(FIELD_MIDDLE, 4, 600)
            record("field zoomed out, scrolled to the bottom and back")
    finally:
        if process is not None and process.poll() is None:
            process.send_signal(signal.SIGTERM)  # a quit request: the app exits cleanly
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)

    print(f"{'stage':<52} {'VmRSS MiB':>10} {'VmHWM MiB':>10}")
    for stage, rss, hwm in stages:
        print(f"{stage:<52} {rss:>10.1f} {hwm:>10.1f}")
    peak = max(hwm for _, _, hwm in stages)
    network = "loopback only (unshare -n)" if prefix else "host network (unshare -n unavailable)"
    print(f"peak {peak:.1f} MiB ({peak * 1.048576:.1f} MB), target under {TARGET_MB} MB; network: {network}")
    return 0 if peak * 1.048576 < TARGET_MB else 1


if __name__ == "__main__":
    sys.exit(main())
