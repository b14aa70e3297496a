#!/usr/bin/env python3
"""Smoke test of the desktop program under a private Xvfb server.

Starts `quillstack`, waits for the window "Quillstack", checks that it is mapped at 800x600 with
no decorations, waits until the page has painted and keeps a screenshot, then asks the window to
close as a window manager would (WM_DELETE_WINDOW). When the page holds the request back and asks
"Quit Quillstack?" in the native dialog "Exit application", the dialog is pictured, answered No
(the program must stay) and, after a second request, Yes; the process must then end with 0.
Finally it checks that without any display, or with one nobody serves, the program ends with 101
and says which display it could not open.

usage: smoke_test.py PATH/TO/quillstack OUTPUT_DIR
"""

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from with_xvfb import XvfbFailure, start_xvfb, stop_xvfb  # noqa: E402

WINDOW_WAIT_S = 60
PAINT_WAIT_S = 60
EXIT_WAIT_S = 20


class Failure(Exception):
    pass


def run(cmd, env, timeout=20):
    return subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)


def motif_decorations(window, env):
    """The decorations field of _MOTIF_WM_HINTS, or None when the hint does not govern them."""
    out = run(["xprop", "-id", window, "_MOTIF_WM_HINTS"], env).stdout
    if "=" not in out:
        return None
    fields = [int(v.strip(), 16) for v in out.split("=", 1)[1].split(",")]
    flags, decorations = fields[0], fields[2]
    return decorations if flags & 0x2 else None


def window_info(window, env):
    info = {}
    for line in run(["xwininfo", "-id", window], env).stdout.splitlines():
        key, _, value = line.strip().partition(":")
        info[key.strip()] = value.strip()
    return info


def painted(png, env):
    """True once the picture is not a single flat colour."""
    out = run(["convert", png, "-format", "%[fx:standard_deviation]", "info:"], env).stdout.strip()
    try:
        return float(out) > 0.0
    except ValueError:
        return False


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def request_close(display_name, window):
    """Sends WM_DELETE_WINDOW, the close request a window manager's close button sends."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise Failure("cannot open " + display_name + " to close the window")
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


QUIT_DIALOG = "^Exit application$"


def find_window(name, env):
    found = run(["xdotool", "search", "--onlyvisible", "--name", name], env).stdout.split()
    return found[0] if found else None


def wait_for_quit_dialog_or_exit(app, env):
    """The quit dialog's window id, or None when the program ended without asking."""
    deadline = time.monotonic() + EXIT_WAIT_S
    while time.monotonic() < deadline:
        if app.poll() is not None:
            return None
        dialog = find_window(QUIT_DIALOG, env)
        if dialog:
            return dialog
        time.sleep(0.2)
    raise Failure("neither a quit dialog nor the program's end %d s after the close request" % EXIT_WAIT_S)


def picture(window, path, app, env):
    deadline = time.monotonic() + PAINT_WAIT_S
    while True:
        run(["import", "-window", window, path], env)
        if painted(path, env):
            return
        if app.poll() is not None:
            raise Failure("program ended with %d before %s painted" % (app.returncode, path))
        if time.monotonic() > deadline:
            raise Failure("%s did not paint within %d s" % (path, PAINT_WAIT_S))
        time.sleep(0.3)


def answer(dialog, keys, env):
    run(["xdotool", "windowfocus", "--sync", dialog], env)
    run(["xdotool", "key", "--clearmodifiers", keys], env)


def private_environment(home):
    """The program's web storage and caches go to a throw-away place."""
    env = dict(os.environ)
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"):
        path = os.path.join(home, name.lower())
        os.makedirs(path, mode=0o700)
        env[name] = path
    env.pop("WAYLAND_DISPLAY", None)
    env["GDK_BACKEND"] = "x11"
    return env


def check_window(program, out_dir, env):
    asked = False
    server, display = start_xvfb()
    env = dict(env, DISPLAY=display, QS_REPORT_LOAD="1")
    log_path = os.path.join(out_dir, "desktop-smoke.log")
    log = open(log_path, "w")
    app = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        found = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quillstack$"], env,
                    timeout=WINDOW_WAIT_S)
        windows = found.stdout.split()
        if found.returncode != 0 or len(windows) != 1:
            raise Failure("expected one visible window named Quillstack, found %r" % windows)
        window = windows[0]

        info = window_info(window, env)
        if info.get("Map State") != "IsViewable":
            raise Failure("window is not mapped: %s" % info.get("Map State"))
        if (info.get("Width"), info.get("Height")) != ("800", "600"):
            raise Failure("window is %sx%s, expected 800x600" % (info.get("Width"), info.get("Height")))
        if motif_decorations(window, env) != 0:
            raise Failure("window asks for decorations: " + run(["xprop", "-id", window, "_MOTIF_WM_HINTS"],
                                                                  env).stdout.strip())

        shot = os.path.join(out_dir, "desktop-smoke.png")
        picture(window, shot, app, env)

        request_close(display, window)
        dialog = wait_for_quit_dialog_or_exit(app, env)
        asked = dialog is not None
        if dialog:
            picture(dialog, os.path.join(out_dir, "desktop-smoke-quit-dialog.png"), app, env)
            answer(dialog, "alt+n", env)
            time.sleep(1.0)
            if app.poll() is not None:
                raise Failure("the program ended although the quit question was answered No")
            request_close(display, window)
            dialog = wait_for_quit_dialog_or_exit(app, env)
            if not dialog:
                raise Failure("the second close request was not asked about")
            answer(dialog, "alt+y", env)
        try:
            code = app.wait(timeout=EXIT_WAIT_S)
        except subprocess.TimeoutExpired:
            raise Failure("program still running %d s after the close request" % EXIT_WAIT_S)
        if code != 0:
            raise Failure("program ended with %d after the close request, expected 0" % code)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
        log.close()
        stop_xvfb(server)
    with open(log_path) as f:
        if "quillstack: page loaded quillstack://app/index.html" not in f.read():
            raise Failure("the page load was not reported; see " + log_path)
    print("window mapped 800x600 without decorations, page painted (%s), closed with 0 %s"
          % (shot, "after the quit question (No, then Yes)" if asked else "without a quit question from this page"))


def check_no_display(program, env):
    env = dict(env)
    env.pop("DISPLAY", None)
    result = run([program], env, timeout=30)
    if result.returncode != 101:
        raise Failure("without a display the program ended with %d, expected 101" % result.returncode)
    if "cannot open display" not in result.stderr:
        raise Failure("without a display stderr says %r" % result.stderr)
    print("without a display: exit 101, %r" % result.stderr.strip())

    # A display that is named but has no server: the text names it.
    number = next(n for n in range(97, 200) if not os.path.exists("/tmp/.X%d-lock" % n)
                  and not os.path.exists("/tmp/.X11-unix/X%d" % n))
    env["DISPLAY"] = ":%d" % number
    result = run([program], env, timeout=30)
    wanted = "cannot open display :%d" % number
    if result.returncode != 101 or wanted not in result.stderr:
        raise Failure("with DISPLAY=:%d and no server there: exit %d, stderr %r"
                      % (number, result.returncode, result.stderr))
    print("with an unserved display: exit 101, %r" % result.stderr.strip())


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    program, out_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    for tool in ("Xvfb", "xdotool", "xprop", "xwininfo", "import", "convert"):
        if shutil.which(tool) is None:
            print("missing tool: " + tool, file=sys.stderr)
            return 1
    home = tempfile.mkdtemp(prefix="qs-smoke-")
    try:
        env = private_environment(home)
        check_window(program, out_dir, env)
        check_no_display(program, env)
    except (Failure, XvfbFailure, subprocess.TimeoutExpired) as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
