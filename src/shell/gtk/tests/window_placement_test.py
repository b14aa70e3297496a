#!/usr/bin/env python3
"""The desktop window opens where the last run left it, under a private Xvfb with a window manager.

Run 1 moves and resizes the window as a person's drag would, maximises it as the window manager's
maximise does, and closes it through the quit question. Run 2 must open maximised and, restored,
return to the place and size of run 1. Run 3 finds a placement on a screen that is no longer
there, larger than the screen present, and must open wholly on the screen at its size.

usage: window_placement_test.py PATH/TO/quillstack OUTPUT_DIR   (DISPLAY served by openbox)
"""

import ctypes
import json
import os
import subprocess
import sys
import time

from smoke_test import (XEvent, Failure, answer, in_private_home, picture, request_close, run,
                        wait_for_quit_dialog_or_exit, window_info)

SETTLE_S = 20
IDENTIFIER = "com.corvanelle.quillstack"


def send_state(display_name, window, add, *states):
    """_NET_WM_STATE add or remove, the message a window manager's own maximise button sends."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    display = x11.XOpenDisplay(display_name.encode())
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x11.XInternAtom(display, b"_NET_WM_STATE", 0)
    event.xclient.format = 32
    event.xclient.data[0] = 1 if add else 0
    for i, state in enumerate(states):
        event.xclient.data[1 + i] = x11.XInternAtom(display, state.encode(), 0)
    event.xclient.data[3] = 1  # from an application
    mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
    x11.XSendEvent(display, x11.XDefaultRootWindow(display), 0, mask, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def maximized(window, env):
    out = run(["xprop", "-id", window, "_NET_WM_STATE"], env).stdout
    return "_NET_WM_STATE_MAXIMIZED_VERT" in out and "_NET_WM_STATE_MAXIMIZED_HORZ" in out


def geometry(window, env):
    info = window_info(window, env)
    return tuple(int(info[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def wait_until(what, check):
    deadline = time.monotonic() + SETTLE_S
    while not check():
        if time.monotonic() > deadline:
            raise Failure("%s within %d s" % (what, SETTLE_S))
        time.sleep(0.2)


class Run:
    """One run of the program, from its window's first paint to its end through the quit question."""

    def __init__(self, program, env, out_dir, name):
        self.env, self.out_dir, self.name = env, out_dir, name
        self.log = open(os.path.join(out_dir, name + ".log"), "w")
        self.app = subprocess.Popen([program], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        found = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quillstack$"], env, timeout=60)
        if found.returncode != 0:
            raise Failure(name + ": no window")
        self.window = found.stdout.split()[0]
        picture(self.window, os.path.join(out_dir, name + ".png"), self.app, env)

    def close(self):
        request_close(self.env["DISPLAY"], self.window)
        dialog = wait_for_quit_dialog_or_exit(self.app, self.env)
        if dialog:
            answer(dialog, "alt+y", self.env)
        if self.app.wait(timeout=20) != 0:
            raise Failure("%s ended with %d" % (self.name, self.app.returncode))
        self.log.close()

    def kill(self):
        if self.app.poll() is None:
            self.app.kill()
            self.app.wait()


def check(program, out_dir, env):
    placement_file = os.path.join(env["XDG_DATA_HOME"], IDENTIFIER, "window-placement.json")
    dragged = (150, 90, 1000, 640)

    first = Run(program, env, out_dir, "placement-first")
    try:
        if geometry(first.window, env)[2:] != (800, 600):
            raise Failure("a first run without a placement opens at %r, not 800x600" % (geometry(first.window, env),))
        run(["xdotool", "windowmove", "--sync", first.window, str(dragged[0]), str(dragged[1])], env)
        run(["xdotool", "windowsize", "--sync", first.window, str(dragged[2]), str(dragged[3])], env)
        wait_until("the window took its new place", lambda: geometry(first.window, env) == dragged)
        send_state(env["DISPLAY"], first.window, True, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")
        wait_until("the window maximised", lambda: maximized(first.window, env))
        time.sleep(1.0)
        first.close()
    finally:
        first.kill()
    with open(placement_file) as f:
        saved = json.load(f)
    if saved != {"x": dragged[0], "y": dragged[1], "width": dragged[2], "height": dragged[3], "maximized": True}:
        raise Failure("the closed window left %r" % saved)

    second = Run(program, env, out_dir, "placement-maximised-again")
    try:
        if not maximized(second.window, env):
            raise Failure("the second run did not open maximised")
        send_state(env["DISPLAY"], second.window, False, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")
        wait_until("restored to the first run's place and size %r (is %r)" % (dragged, geometry(second.window, env)),
                   lambda: not maximized(second.window, env) and geometry(second.window, env) == dragged)
        picture(second.window, os.path.join(out_dir, "placement-restored.png"), second.app, env)
        time.sleep(1.0)
        second.close()
    finally:
        second.kill()

    # A placement left by a run on a larger second screen that is gone now.
    with open(placement_file, "w") as f:
        json.dump({"x": 3000, "y": 2500, "width": 1600, "height": 1000, "maximized": False}, f)
    third = Run(program, env, out_dir, "placement-screen-gone")
    try:
        wait_until("the window fitted to the 1280x800 screen (is %r)" % (geometry(third.window, env),),
                   lambda: geometry(third.window, env) == (0, 0, 1280, 800))
        third.close()
    finally:
        third.kill()
    print("placement kept across runs: %r maximised, restored to it, and fitted to the screen present" % (dragged,))


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    program, out_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    return in_private_home("qs-placement-", lambda env: check(program, out_dir, env))


if __name__ == "__main__":
    sys.exit(main())
