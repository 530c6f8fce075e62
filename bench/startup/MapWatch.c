/*
 * startup_map_watch: starts a program under the current X display and reports,
 * from the X server's own MapNotify events (no polling), when its windows map.
 *
 *     startup_map_watch [--timeout <s>] [--min-size <w>x<h>] -- <program> [args...]
 *
 * The watch on the root window is in place before the program is started, so no
 * map is missed. Printed on stdout, one line, times in milliseconds since the
 * program was started:
 *
 *     splash_ms=<ms|-> window_ms=<ms|-> rss_kib=<KiB|->
 *
 * splash_ms: the first map of a window of type _NET_WM_WINDOW_TYPE_SPLASH (or of
 * a small undecorated window before the main one). window_ms: the first map of a
 * top-level window that is no splash, no override-redirect popup and at least
 * --min-size large (default 400x300). rss_kib: VmRSS of the started process one
 * second after window_ms. The program is then ended (SIGTERM, SIGKILL after 5 s).
 * Exit status 0 when the main window mapped, 1 on time-out, 2 on bad use.
 * Meant for an otherwise empty X server (Xvfb without a window manager).
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static int ignoreErrors(Display *display, XErrorEvent *event)
{
    (void)display;
    (void)event; /* a window that is gone again before we look at it */
    return 0;
}

static int isSplash(Display *display, Window window)
{
    Atom typeAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom splashAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    Atom actualType;
    int format;
    unsigned long count = 0, after;
    unsigned char *data = NULL;
    int splash = 0;
    if (XGetWindowProperty(display, window, typeAtom, 0, 32, False, XA_ATOM, &actualType, &format,
                           &count, &after, &data) == Success && data) {
        const Atom *atoms = (const Atom *)data;
        for (unsigned long i = 0; i < count; ++i)
            if (atoms[i] == splashAtom)
                splash = 1;
        XFree(data);
    }
    return splash;
}

static long rssKib(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *file = fopen(path, "r");
    if (!file)
        return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, file)) {
        if (strncmp(line, "VmRSS:", 6) == 0) {
            kib = strtol(line + 6, NULL, 10);
            break;
        }
    }
    fclose(file);
    return kib;
}

static void endProgram(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, NULL, WNOHANG) == pid)
            return;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

static void printMs(const char *name, long long ms)
{
    if (ms >= 0)
        printf("%s=%lld ", name, ms);
    else
        printf("%s=- ", name);
}

int main(int argc, char **argv)
{
    int timeoutS = 30, minWidth = 400, minHeight = 300, first = -1;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) {
            first = i + 1;
            break;
        } else if (strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            timeoutS = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--min-size") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &minWidth, &minHeight) != 2)
                first = argc;
        } else {
            break;
        }
    }
    if (first < 0 || first >= argc) {
        fprintf(stderr, "usage: %s [--timeout <s>] [--min-size <w>x<h>] -- <program> [args...]\n", argv[0]);
        return 2;
    }

    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "startup_map_watch: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False); /* the selection is in force before the program starts */

    const long long start = nowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 2;
    }
    if (pid == 0) {
        close(ConnectionNumber(display));
        execvp(argv[first], argv + first);
        fprintf(stderr, "startup_map_watch: cannot start %s: %s\n", argv[first], strerror(errno));
        _exit(127);
    }

    long long splashMs = -1, windowMs = -1;
    const long long deadline = start + (long long)timeoutS * 1000;
    struct pollfd pfd = {ConnectionNumber(display), POLLIN, 0};
    while (windowMs < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            const long long at = nowMs() - start;
            const Window window = event.xmap.window;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, window, &attributes))
                continue;
            const int large = attributes.width >= minWidth && attributes.height >= minHeight;
            if (isSplash(display, window) || !large) {
                if (splashMs < 0)
                    splashMs = at;
            } else if (windowMs < 0) {
                windowMs = at;
            }
        }
        if (windowMs >= 0)
            break;
        if (waitpid(pid, NULL, WNOHANG) == pid) {
            fprintf(stderr, "startup_map_watch: %s ended before its window mapped\n", argv[first]);
            printMs("splash_ms", splashMs);
            printMs("window_ms", -1);
            printf("rss_kib=-\n");
            return 1;
        }
        const long long left = deadline - nowMs();
        if (left <= 0)
            break;
        poll(&pfd, 1, left < 100 ? (int)left : 100); /* wakes for X events; 100 ms to see an exit */
    }

    long rss = -1;
    if (windowMs >= 0) {
        const long long sampleAt = start + windowMs + 1000;
        while (nowMs() < sampleAt)
            usleep((useconds_t)((sampleAt - nowMs()) * 1000));
        rss = rssKib(pid);
    }
    endProgram(pid);
    XCloseDisplay(display);

    printMs("splash_ms", splashMs);
    printMs("window_ms", windowMs);
    if (rss >= 0)
        printf("rss_kib=%ld\n", rss);
    else
        printf("rss_kib=-\n");
    return windowMs >= 0 ? 0 : 1;
}
