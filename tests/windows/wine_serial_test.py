#!/usr/bin/env python3
"""Serial ports under Wine, each a COM port of the Wine prefix mapped to a pseudo-terminal (a
dosdevices link). Through COM7 link_tests.exe types a program, and the board end here checks that
it received every byte, in order, with at least the target's pause after each. COM8 is a board
that stopped reading long ago and is full: there link_tests.exe checks that a cancel wakes a
waiting write."""

import argparse
import errno
import os
import select
import subprocess
import sys
import threading
import time
import tty

PORT = "COM7"
STALLED_PORT = "COM8"
# Bytes are stamped when this end reads them, a little after they arrive.
EARLY_MS = 2


def map_port(prefix, port, slave):
    """Maps the Wine prefix's COM port to the pseudo-terminal's slave, raw; the link made."""
    tty.setraw(slave)
    link = os.path.join(prefix, "dosdevices", port.lower())
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(os.ttyname(slave), link)
    return link


def fill(slave):
    """Writes into the pseudo-terminal until it takes no more, as a board that stopped reading
    long ago leaves it. The kernel moves bytes on to the other side in the background and so makes
    room again for a while: full is when no room has come for a good moment."""
    fd = os.open(os.ttyname(slave), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        poller = select.poll()
        poller.register(fd, select.POLLOUT)
        block = b"x" * 256
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                os.write(fd, block)
            except OSError as e:
                if e.errno != errno.EAGAIN or not poller.poll(300):
                    return
    finally:
        os.close(fd)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--tests", required=True, help="link_tests.exe")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    prefix = os.environ["WINEPREFIX"]
    os.makedirs(args.work, exist_ok=True)

    master, slave = os.openpty()
    link = map_port(prefix, PORT, slave)
    stalled_master, stalled_slave = os.openpty()
    stalled_link = map_port(prefix, STALLED_PORT, stalled_slave)
    fill(stalled_slave)

    received = []  # (byte, monotonic seconds)
    stop = threading.Event()

    def read():
        while not stop.is_set():
            try:
                data = os.read(master, 1)
            except OSError:
                return
            now = time.monotonic()
            received.extend((b, now) for b in data)

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    chunks_file = os.path.join(args.work, "chunks.txt")
    env = dict(os.environ, KESTREL_TEST_COM_PORT=PORT, KESTREL_TEST_CHUNKS="Z:" + chunks_file,
               KESTREL_TEST_STALLED_COM_PORT=STALLED_PORT)
    try:
        run = subprocess.run([args.wine, args.tests, "--gtest_filter=ComPort*"], env=env,
                             capture_output=True, text=True, timeout=120)
        print(run.stdout[-3000:])
        if run.returncode != 0 or "[  SKIPPED ]" in run.stdout or "[  PASSED  ] 2 tests" not in run.stdout:
            print(run.stderr[-3000:], file=sys.stderr)
            print("1 failed: the tests through the COM ports did not succeed")
            return 1
        expected = []  # (byte, pause after it in ms)
        with open(chunks_file) as f:
            for line in f:
                delay, _, text = line.strip().partition(" ")
                expected.extend((b, int(delay)) for b in bytes.fromhex(text))
        deadline = time.monotonic() + 5
        while len(received) < len(expected) and time.monotonic() < deadline:
            time.sleep(0.05)
    finally:
        stop.set()
        for path in (link, stalled_link):
            os.remove(path)
        for fd in (master, slave, stalled_master, stalled_slave):
            os.close(fd)

    got = bytes(b for b, _ in received)
    want = bytes(b for b, _ in expected)
    if got != want:
        print(f"1 failed: the board received {got!r}, expected {want!r}")
        return 1
    # Each byte arrives no earlier than the pauses of the bytes before it allow, counted from the
    # first: a late reading of one byte must not pass for a short pause before the next.
    early = []
    earliest = 0
    for i in range(1, len(received)):
        earliest += expected[i - 1][1]
        at = (received[i][1] - received[0][1]) * 1000
        if at < earliest - EARLY_MS:
            early.append((i, round(at, 1), earliest))
    if early:
        print(f"1 failed: bytes sooner than the target's pauses allow (byte, ms, earliest): {early[:10]}")
        return 1
    total = received[-1][1] - received[0][1]
    print(f"ok: {len(got)} bytes through {PORT} byte for byte, each after its pause ({total:.1f} s)")
    print(f"ok: a cancel woke a write waiting on {STALLED_PORT}")
    print("2 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
