#!/usr/bin/env python3
"""Runs a command on a private Xvfb server and ends the server after it.

Xvfb chooses a free display itself (-displayfd), so runs side by side never race for one.

With --window-manager, openbox manages the server's windows too, for tests that need
maximising and minimising to happen.

usage: with_xvfb.py [--window-manager] COMMAND [ARGS...]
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


def start_window_manager(env):
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    # openbox owns the screen's manager selection once it runs; wait for that.
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                               text=True)
        if "window id" in probe.stdout:
            return manager
        if manager.poll() is not None:
            break
        time.sleep(0.1)
    manager.kill()
    raise XvfbFailure("openbox did not start")


def main():
    args = sys.argv[1:]
    with_manager = bool(args) and args[0] == "--window-manager"
    if with_manager:
        args = args[1:]
    if not args:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    try:
        server, display = start_xvfb()
    except XvfbFailure as failure:
        print(failure, file=sys.stderr)
        return 1
    manager = None
    try:
        env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11")
        env.pop("WAYLAND_DISPLAY", None)
        if with_manager:
            manager = start_window_manager(env)
        return subprocess.run(args, env=env).returncode
    except XvfbFailure as failure:
        print(failure, file=sys.stderr)
        return 1
    finally:
        if manager is not None:
            manager.terminate()
            manager.wait()
        stop_xvfb(server)


if __name__ == "__main__":
    sys.exit(main())
