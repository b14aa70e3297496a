#!/usr/bin/env python3
"""The per-user install, end to end, in a temporary prefix.

1. `cmake --install BUILD --prefix P` puts exactly the program, its PDF helper, the menu entry,
   three icons, the AppStream data and the install record under P, and nothing elsewhere.
2. desktop-file-validate and appstreamcli accept the menu entry and the AppStream data; the entry
   names the installed program by its full path and the window's WM class.
3. The installed program starts under a private X server from P (no helper path in its
   environment) and shows its window, whose WM_CLASS is the identifier.
4. A probe copied beside the installed program finds the helper in P/libexec/quillstack the way
   the program does and reads a PDF's text with it.
5. scripts/uninstall.sh P leaves P as it was before the install.

usage: install_test.py --build DIR --source DIR --probe FILE --output DIR
"""

import argparse
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from with_xvfb import start_xvfb, stop_xvfb  # noqa: E402

APP_ID = "com.corvanelle.quillstack"
EXPECTED = [
    "bin/quillstack",
    "libexec/quillstack/quillstack-pdf-text",
    "libexec/quillstack/web-extensions/quillstack-web-process.so",
    "share/applications/%s.desktop" % APP_ID,
    "share/doc/quillstack/changelog.gz",
    "share/doc/quillstack/copyright",
    "share/icons/hicolor/128x128/apps/%s.png" % APP_ID,
    "share/icons/hicolor/256x256/apps/%s.png" % APP_ID,
    "share/icons/hicolor/32x32/apps/%s.png" % APP_ID,
    "share/man/man1/quillstack.1.gz",
    "share/metainfo/%s.metainfo.xml" % APP_ID,
    "share/quillstack/install-manifest.txt",
]
PDF_WORDS = "Installed helper reads this page"


class Failure(Exception):
    pass


def tree(root):
    """Every file and folder below root, as relative paths."""
    found = []
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def files_below(root):
    return sorted(p for p in tree(root) if not os.path.isdir(os.path.join(root, p)))


def run(cmd, env=None, timeout=120):
    done = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise Failure("%s failed with %d:\n%s%s" % (" ".join(cmd), done.returncode, done.stdout, done.stderr))
    return done.stdout


def one_page_pdf(path, words):
    """A minimal PDF with one page of text in a standard font, offsets computed exactly."""
    stream = ("BT /F1 18 Tf 72 720 Td (%s) Tj ET" % words).encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def check_entry(prefix):
    entry = os.path.join(prefix, "share/applications/%s.desktop" % APP_ID)
    run(["desktop-file-validate", entry])
    run(["appstreamcli", "validate", "--no-net", os.path.join(prefix, "share/metainfo/%s.metainfo.xml" % APP_ID)])
    fields = dict(line.split("=", 1) for line in open(entry, encoding="utf-8").read().splitlines() if "=" in line)
    program = os.path.join(prefix, "bin/quillstack")
    want = {"Name": "Quillstack", "Icon": APP_ID, "Categories": "Office;", "StartupWMClass": APP_ID,
            "Exec": program if " " not in program else '"%s"' % program}
    for key, value in want.items():
        if fields.get(key) != value:
            raise Failure("menu entry %s is %r, expected %r" % (key, fields.get(key), value))
    # The menu, the software centre and `man` describe the program in the same words.
    metainfo = open(os.path.join(prefix, "share/metainfo/%s.metainfo.xml" % APP_ID), encoding="utf-8").read()
    summary = metainfo.split("<summary>", 1)[1].split("</summary>", 1)[0]
    if fields.get("Comment") != summary:
        raise Failure("menu entry Comment is %r, the AppStream summary %r" % (fields.get("Comment"), summary))
    with gzip.open(os.path.join(prefix, "share/man/man1/quillstack.1.gz"), "rt", encoding="utf-8") as page:
        if "quillstack \\- %s\n" % summary not in page.read():
            raise Failure("the manual page's NAME line does not give the AppStream summary")


def check_window(prefix, home, out_dir):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "GDK_BACKEND": "x11",
           "WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"):
        env[name] = os.path.join(home, name.lower())
        os.makedirs(env[name], mode=0o700, exist_ok=True)
    server, display = start_xvfb()
    env["DISPLAY"] = display
    log = open(os.path.join(out_dir, "installed-program.log"), "w")
    app = subprocess.Popen([os.path.join(prefix, "bin/quillstack")], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quillstack$"],
                               env=env, capture_output=True, text=True, timeout=60)
        windows = found.stdout.split()
        if found.returncode != 0 or len(windows) != 1:
            raise Failure("the installed program showed no window named Quillstack (%r)" % windows)
        wm_class = run(["xprop", "-id", windows[0], "WM_CLASS"], env)
        if '"%s"' % APP_ID not in wm_class:
            raise Failure("the window's WM_CLASS does not name %s: %s" % (APP_ID, wm_class.strip()))
        shot = os.path.join(out_dir, "installed-program.png")
        deadline = time.monotonic() + 60
        while True:
            subprocess.run(["import", "-window", windows[0], shot], env=env, capture_output=True, timeout=30)
            spread = subprocess.run(["convert", shot, "-format", "%[fx:standard_deviation]", "info:"],
                                    env=env, capture_output=True, text=True).stdout.strip()
            if spread and float(spread) > 0.0:
                break
            if time.monotonic() > deadline:
                raise Failure("the installed program's page did not paint within 60 s")
            time.sleep(0.3)
        if app.poll() is not None:
            raise Failure("the installed program ended with %d" % app.returncode)
    finally:
        if app.poll() is None:
            app.terminate()
            try:
                app.wait(timeout=20)
            except subprocess.TimeoutExpired:
                app.kill()
        log.close()
        stop_xvfb(server)


def check_helper(prefix, probe, work):
    pdf = os.path.join(work, "page.pdf")
    one_page_pdf(pdf, PDF_WORDS)
    beside = os.path.join(prefix, "bin", "installed_pdf_probe")
    shutil.copy(probe, beside)
    try:
        env = {"PATH": "/usr/bin:/bin"}
        done = subprocess.run([beside, pdf], env=env, capture_output=True, text=True, timeout=120)
    finally:
        os.remove(beside)
    lines = done.stdout.splitlines()
    helper = os.path.join(prefix, "libexec/quillstack/quillstack-pdf-text")
    if done.returncode != 0 or not lines or lines[0] != helper:
        raise Failure("the PDF helper was not used from the install (exit %d):\n%s%s"
                      % (done.returncode, done.stdout, done.stderr))
    if PDF_WORDS not in done.stdout:
        raise Failure("the PDF's text did not come back: %r" % done.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    work = tempfile.mkdtemp(prefix="qs-install-")
    try:
        prefix = os.path.join(work, "prefix with space")
        home = os.path.join(work, "home")
        os.makedirs(prefix)
        os.makedirs(home)
        with open(os.path.join(home, "keep.md"), "w") as f:
            f.write("# A user's note\n")
        before = tree(prefix)

        run(["cmake", "--install", args.build, "--prefix", prefix])
        installed = files_below(prefix)
        if installed != EXPECTED:
            raise Failure("installed files differ:\n  got      %s\n  expected %s" % (installed, EXPECTED))
        record = open(os.path.join(prefix, "share/quillstack/install-manifest.txt")).read().split("\n")
        if sorted(r for r in record if r) != sorted(os.path.join(prefix, p) for p in EXPECTED):
            raise Failure("the install record lists other files: %r" % record)

        check_entry(prefix)
        check_window(prefix, home, args.output)
        check_helper(prefix, args.probe, work)

        run([os.path.join(args.source, "scripts/uninstall.sh"), prefix])
        if tree(prefix) != before:
            raise Failure("uninstall left %r" % tree(prefix))
        if not os.path.exists(os.path.join(home, "keep.md")):
            raise Failure("uninstall touched the user's files")
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("install layout: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
