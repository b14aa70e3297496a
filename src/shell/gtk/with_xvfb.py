#!/usr/bin/env python3
"""Runs a command on a private Xvfb server and ends the server after it.

Xvfb chooses a free display itself (-displayfd), so runs side by side never race for one.

usage: with_xvfb.py COMMAND [ARGS...]
"""

import os
import subprocess
import sys
import time


class XvfbFailure(Exception):
    pass


def start_xvfb():
    """Returns the running server and its display name, such as ":3"."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 20
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or server.poll() is not None:
                server.kill()
                raise XvfbFailure("Xvfb did not start")
            chunk = pipe.read(1)
            if not chunk:
                server.kill()
                raise XvfbFailure("Xvfb ended before naming its display")
            number += chunk
    return server, ":" + number.decode().strip()


def stop_xvfb(server):
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    try:
        server, display = start_xvfb()
    except XvfbFailure as failure:
        print(failure, file=sys.stderr)
        return 1
    try:
        env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11")
        env.pop("WAYLAND_DISPLAY", None)
        return subprocess.run(sys.argv[1:], env=env).returncode
    finally:
        stop_xvfb(server)


if __name__ == "__main__":
    sys.exit(main())
