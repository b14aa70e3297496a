/* Watches an X display for the moments a cold start is judged by, in milliseconds of the real-time
 * clock (the clock the benchmark script reads):
 *   first N    the first screen change after which the largest mapped window shows more than one
 *              colour: something beyond an empty background has been drawn;
 *   settled N  the last screen change before QUIET_MS without any, counted from the first.
 * It prints "ready" once it is listening, and ends after "settled" or after TIMEOUT_MS. With
 * FIRST.ppm it also writes the window as it was at "first", to look at what was judged content.
 * usage: frame_watch QUIET_MS TIMEOUT_MS [FIRST.ppm]   (DISPLAY names the display) */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <time.h>

static long long now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* The largest viewable top-level window; GTK's small helper windows do not count. */
static Window largest_window(Display *dpy, Window root, int *w, int *h) {
    Window parent, *children = NULL, best = None;
    unsigned int n = 0;
    long best_area = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return None;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a)) continue;
        if (a.map_state != IsViewable || a.class != InputOutput || a.width < 200 || a.height < 200) continue;
        if ((long)a.width * a.height > best_area) {
            best_area = (long)a.width * a.height;
            best = children[i];
            *w = a.width;
            *h = a.height;
        }
    }
    if (children) XFree(children);
    return best;
}

static int ignore_errors(Display *dpy, XErrorEvent *e) {
    (void)dpy;
    (void)e;
    return 0;
}

static void write_ppm(const char *path, XImage *img, int w, int h) {
    FILE *f = fopen(path, "wb");
    if (!f) return;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
            fwrite(rgb, 1, 3, f);
        }
    fclose(f);
}

static int shows_content(Display *dpy, Window root, const char *keep) {
    int w = 0, h = 0;
    Window win = largest_window(dpy, root, &w, &h);
    if (win == None) return 0;
    XImage *img = XGetImage(dpy, win, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!img) return 0;
    int found = 0;
    unsigned long first = XGetPixel(img, 0, 0);
    if (img->bits_per_pixel == 32) {
        for (int y = 0; y < h && !found; ++y) {
            const uint32_t *row = (const uint32_t *)(img->data + (long)y * img->bytes_per_line);
            for (int x = 0; x < w; ++x)
                if ((row[x] & 0xffffff) != (first & 0xffffff)) {
                    found = 1;
                    break;
                }
        }
    } else {
        for (int y = 0; y < h && !found; ++y)
            for (int x = 0; x < w; ++x)
                if (XGetPixel(img, x, y) != first) {
                    found = 1;
                    break;
                }
    }
    if (found && keep) write_ppm(keep, img, w, h);
    XDestroyImage(img);
    return found;
}

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: frame_watch QUIET_MS TIMEOUT_MS [FIRST.ppm]\n");
        return 2;
    }
    long quiet = atol(argv[1]), timeout = atol(argv[2]);
    const char *keep = argc == 4 ? argv[3] : NULL;
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "frame_watch: cannot open the display\n");
        return 1;
    }
    int event_base, error_base;
    if (!XDamageQueryExtension(dpy, &event_base, &error_base)) {
        fprintf(stderr, "frame_watch: the display has no DAMAGE extension\n");
        return 1;
    }
    /* Windows come and go while a program starts; a vanished one is not an error here. */
    XSetErrorHandler(ignore_errors);
    Window root = DefaultRootWindow(dpy);
    Damage damage = XDamageCreate(dpy, root, XDamageReportNonEmpty);
    XSync(dpy, False);
    printf("ready\n");
    fflush(stdout);

    long long start = now_ms(), first = 0, last = 0;
    int fd = ConnectionNumber(dpy);
    for (;;) {
        long long now = now_ms();
        if (first && now - last >= quiet) break;
        if (now - start >= timeout) {
            if (first) printf("first %lld\n", first);
            fprintf(stderr, "frame_watch: %s within %ld ms\n", first ? "no quiet spell" : "no content", timeout);
            return 1;
        }
        long wait = first ? quiet - (now - last) : timeout - (now - start);
        if (!XPending(dpy)) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            struct timeval tv = {wait / 1000, (wait % 1000) * 1000};
            if (select(fd + 1, &set, NULL, NULL, &tv) <= 0) continue;
        }
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type != event_base + XDamageNotify) continue;
            long long at = now_ms();
            XDamageSubtract(dpy, damage, None, None);
            if (!first && shows_content(dpy, root, keep)) {
                first = at;
                printf("first %lld\n", first);
                fflush(stdout);
            }
            if (first) last = at;
        }
    }
    printf("settled %lld\n", last);
    return 0;
}
