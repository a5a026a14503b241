// Times how long a program takes to put its main window on the screen:
// starts PROGRAM, waits for a top-level window to be mapped, prints the
// seconds in between, then ends the program. Usage: window_start PROGRAM
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_start PROGRAM\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_start: no X display\n");
        return 2;
    }
    // Without a window manager a top-level window is a child of the root,
    // and its mapping is reported to whoever watches the root's structure.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    pid_t child;
    char* child_argv[] = {argv[1], nullptr};
    if (posix_spawn(&child, argv[1], nullptr, nullptr, child_argv, environ) != 0) {
        std::perror("window_start");
        return 2;
    }
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != MapNotify);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());

    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
