/*
 * ink_latency_probe: the pointer of an X display (XTest) drawing strokes, and
 * for every motion the time until the first pixel under the new pointer
 * position changes in the X framebuffer (polled with XGetImage on the root
 * window). Meant for a private Xvfb; commands come on stdin, one a line:
 *
 *     raise <window id>                   raise the window (no window manager)
 *     stroke <x> <y> <dx> <dy> <n> <gap>  press at (x, y), n motions of (dx, dy)
 *                                         with a zigzag of 6 px across, each
 *                                         timed; <gap> ms after each change;
 *                                         release
 *     quit
 *
 * A stroke prints one line "latency_us <v1> <v2> ..." (a motion whose change
 * never came within 500 ms counts as 500000) and then "done". Other answers:
 * "ok", "error <text>". Times from just before XTestFakeMotionEvent to the
 * first XGetImage that differs from the picture taken before the motion.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Half the side of the square looked at around the new pointer position. */
#define HALF 3
#define SIDE (2 * HALF + 1)
#define TIMEOUT_US 500000LL

static long long nowUs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static void sleepMs(int ms)
{
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

/* The pixels of the square around (x, y), as 32-bit values. */
static int grab(Display *display, Window root, int x, int y, unsigned int *pixels)
{
    XImage *image = XGetImage(display, root, x - HALF, y - HALF, SIDE, SIDE, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    for (int j = 0; j < SIDE; ++j)
        for (int i = 0; i < SIDE; ++i)
            pixels[j * SIDE + i] = (unsigned int)XGetPixel(image, i, j);
    XDestroyImage(image);
    return 1;
}

static void stroke(Display *display, Window root, int x, int y, int dx, int dy, int n, int gap)
{
    unsigned int before[SIDE * SIDE], now[SIDE * SIDE];
    long long *latencies = calloc((size_t)n, sizeof(long long));
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    sleepMs(60);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    sleepMs(60);
    /* Across the stroke's direction: a zigzag, so that no motion lands on ink
       the motion before drew. */
    const int ax = dy != 0 ? 6 : 0, ay = dy != 0 ? 0 : 6;
    for (int i = 1; i <= n; ++i) {
        const int side = (i % 2) ? 1 : -1;
        const int px = x + dx * i + side * ax, py = y + dy * i + side * ay;
        if (!grab(display, root, px, py, before)) {
            latencies[i - 1] = TIMEOUT_US;
            continue;
        }
        const long long start = nowUs();
        XTestFakeMotionEvent(display, -1, px, py, CurrentTime);
        XFlush(display);
        long long took = TIMEOUT_US;
        while (nowUs() - start < TIMEOUT_US) {
            if (grab(display, root, px, py, now) && memcmp(before, now, sizeof before) != 0) {
                took = nowUs() - start;
                break;
            }
        }
        latencies[i - 1] = took;
        sleepMs(gap);
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    printf("latency_us");
    for (int i = 0; i < n; ++i)
        printf(" %lld", latencies[i]);
    printf("\ndone\n");
    fflush(stdout);
    free(latencies);
}

int main(void)
{
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        printf("error no display\n");
        return 1;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        printf("error no XTest\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        unsigned long window;
        int x, y, dx, dy, n, gap;
        if (sscanf(line, "raise %lu", &window) == 1) {
            /* The window the program names may lie inside its top-level one:
               that is the one raised. */
            Window current = (Window)window, parent = 0, rootOut, *children = NULL;
            unsigned int count;
            while (XQueryTree(display, current, &rootOut, &parent, &children, &count)) {
                if (children)
                    XFree(children);
                if (parent == rootOut || parent == 0)
                    break;
                current = parent;
            }
            XRaiseWindow(display, current);
            XSync(display, False);
            printf("ok\n");
        } else if (sscanf(line, "stroke %d %d %d %d %d %d", &x, &y, &dx, &dy, &n, &gap) == 6) {
            stroke(display, root, x, y, dx, dy, n, gap);
        } else if (strncmp(line, "quit", 4) == 0) {
            break;
        } else {
            printf("error unknown command\n");
        }
        fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
