#!/usr/bin/env python3
"""Starts kestrel-cards in a private Xvfb display and checks the window from outside: its title,
the theme blue on screen, to both sides after a resize to 16:9, and a clean exit when it is closed.
Screenshots are kept in the artefacts folder."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

THEME_BLUE = (105, 208, 238)
SKIP = 77


def wait_for(what, check, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


def start_xvfb(first=90, screen="1920x1080x24"):
    # A display number nobody uses; -noreset keeps the server up between clients.
    number = first + os.getpid() % 50
    while os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    xvfb = subprocess.Popen(
        ["Xvfb", f":{number}", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    socket = f"/tmp/.X11-unix/X{number}"
    try:
        wait_for("Xvfb", lambda: xvfb.poll() is None and os.path.exists(socket), 10)
    except AssertionError:
        xvfb.kill()
        raise
    return xvfb, f":{number}"


# What the sanitizers print when they find something; any of it fails the test.
SANITIZER_REPORTS = ("LeakSanitizer", "AddressSanitizer", "runtime error")


def sanitizer_runtime(app):
    """The AddressSanitizer runtime the app is linked with, or None."""
    found = subprocess.run(["ldd", app], capture_output=True, text=True, timeout=20).stdout
    for line in found.splitlines():
        if "libasan.so" in line and "=>" in line:
            return line.split("=>")[1].split()[0]
    return None


def app_environment(env, app, keep_loaded):
    """The app's environment: leak detection on whatever the caller's options say, and the
    libraries loaded at run time kept until the exit, where the leak check runs."""
    env = dict(env)
    options = [o for o in env.get("ASAN_OPTIONS", "").split(":") if o and not o.startswith("detect_leaks=")]
    env["ASAN_OPTIONS"] = ":".join(options + ["detect_leaks=1"])
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join([o for o in env.get("LSAN_OPTIONS", "").split(":") if o] +
                                   [f"suppressions={suppressions}", "print_suppressions=0"])
    runtime = sanitizer_runtime(app)
    if runtime and keep_loaded:
        # The sanitizer runtime must come first in the process.
        env["LD_PRELOAD"] = " ".join([runtime, keep_loaded] + env.get("LD_PRELOAD", "").split())
    return env


def without_network_prefix():
    """`unshare -n` when it can run here: what it starts then has loopback only."""
    if shutil.which("unshare") is None:
        return []
    probe = subprocess.run(["unshare", "-n", "true"], capture_output=True)
    return ["unshare", "-n"] if probe.returncode == 0 else []


class AppProcess:
    """One run of the app with its standard error kept in a file. `finish` waits for the exit
    and checks it: status 0 and no sanitizer report. `prefix` runs it through another command
    (`unshare -n`); `arguments` follow the app's path."""

    def __init__(self, path, env, log, prefix=(), arguments=()):
        self.log = log
        self._log = open(log, "wb")
        try:
            self.process = subprocess.Popen(list(prefix) + [path] + list(arguments), env=env, stderr=self._log)
        except BaseException:
            self._log.close()
            raise

    def poll(self):
        return self.process.poll()

    @property
    def returncode(self):
        return self.process.returncode

    def finish(self, timeout=60):
        code = self.process.wait(timeout=timeout)
        self._log.close()
        check_clean_exit(code, self.log)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self._log.close()


def check_clean_exit(code, log):
    with open(log, encoding="utf-8", errors="replace") as f:
        text = f.read()
    reports = [r for r in SANITIZER_REPORTS if r in text]
    assert code == 0 and not reports, (
        f"the app exited with {code}" + (f" and reported {', '.join(reports)}" if reports else "")
        + f"; its standard error ({log}):\n{text[-6000:]}")


def x(env, *args):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=20)


def geometry(env, window):
    info = x(env, "xwininfo", "-id", window).stdout
    values = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(key + ":"):
                values[key] = int(line.split(":")[1])
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
            values["Height"])


def read_pixels(path, points):
    """The (r, g, b) of each image pixel (x, y), y down, read back through ImageMagick."""
    query = " ".join(f"%[fx:int(255*p{{{px},{py}}}.{c}+0.5)]" for px, py in points for c in "rgb")
    out = subprocess.run(["convert", path, "-format", query, "info:"],
                         capture_output=True, text=True, timeout=20).stdout.split()
    values = [int(v) for v in out]
    return [tuple(values[i:i + 3]) for i in range(0, len(values), 3)]


class Screenshot:
    """The whole screen, saved as a PNG; pixels read back through ImageMagick."""

    def __init__(self, env, path):
        self.path = path
        x(env, "import", "-window", "root", path)

    def pixels(self, points):
        return read_pixels(self.path, points)


def screenshot(env, path):
    return Screenshot(env, path)


def near(a, b, tolerance=3):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--close", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--keep-loaded", help="library preloaded so that run-time loaded ones stay")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xwininfo", "import", "convert", "ldd"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed")
            return SKIP
    os.makedirs(args.artifacts, exist_ok=True)

    xvfb, display = start_xvfb()
    app = None
    data_home = tempfile.mkdtemp(prefix="kestrel-e2e-")
    try:
        env = dict(os.environ)
        env.update({
            "DISPLAY": display,
            "SDL_VIDEODRIVER": "x11",
            "XDG_DATA_HOME": data_home,
        })
        env.pop("SDL_AUDIODRIVER", None)
        app = AppProcess(args.app, app_environment(env, args.app, args.keep_loaded),
                         os.path.join(args.artifacts, "window-stderr.txt"))

        def find_window():
            if app.poll() is not None:
                raise AssertionError(f"the app exited early with {app.returncode}")
            found = x(env, "xdotool", "search", "--onlyvisible", "--name", "^KestrelApps$")
            ids = found.stdout.split()
            return ids[0] if ids else None

        window = wait_for("the KestrelApps window", find_window, 30)
        title = x(env, "xdotool", "getwindowname", window).stdout.strip()
        assert title == "KestrelApps", f"title is {title!r}"

        left, top, width, height = geometry(env, window)
        assert (width, height) == (1024, 768), f"window is {width}x{height}"
        shot = os.path.join(args.artifacts, "start-1024x768.png")

        def blue_window():
            # Around the browser's row, which starts in the middle.
            points = [(left + 100, top + height // 2), (left + 5, top + 5),
                      (left + width - 5, top + height - 5)]
            return all(near(p, THEME_BLUE) for p in screenshot(env, shot).pixels(points))

        wait_for("the theme blue in the window", blue_window, 20)

        # 16:9: the browser fills the whole 1600x900 window, blue to both sides, no bars.
        x(env, "xdotool", "windowsize", window, "1600", "900")
        wait_for("the resize", lambda: geometry(env, window)[2:] == (1600, 900), 10)
        left, top, width, height = geometry(env, window)
        shot = os.path.join(args.artifacts, "wide-1600x900.png")

        def no_bars():
            row = top + height // 2
            points = [(left + 2, row), (left + 100, row), (left + 1500, row), (left + width - 3, row),
                      (left + 800, top + 2), (left + width - 3, top + height - 3)]
            return all(near(p, THEME_BLUE) for p in screenshot(env, shot).pixels(points))

        wait_for("the blue to both sides of the wide window", no_bars, 20)

        closed = subprocess.run([args.close, window], env=env, timeout=20)
        assert closed.returncode == 0, "could not send the close request"
        app.finish()
        app = None
        print("ok: title, theme blue, no bars when wide, clean exit without sanitizer reports")
        return 0
    finally:
        if app is not None:
            app.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(data_home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
