// Asks a top-level window whether it is alive, as a window manager does:
// a _NET_WM_PING every 250 ms, each answer awaited for up to a second, until
// STOP-FILE exists. Writes each answer's delay in milliseconds to OUT-FILE,
// or "none" for a ping left unanswered, one a line.
//   ping_window TITLE STOP-FILE OUT-FILE
#include <X11/Xlib.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

Window find_window(Display* display, const char* title)
{
    Window root = DefaultRootWindow(display), parent, *children = nullptr, found = 0;
    unsigned int count = 0;
    XQueryTree(display, root, &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name && std::strcmp(name, title) == 0)
            found = children[i];
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return found;
}

// Waits until `deadline` for the window's answer to ping `serial`: the same
// message, sent back to the root window.
bool answered(Display* display, Atom ping, long serial, Clock::time_point deadline)
{
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == ping &&
                event.xclient.data.l[1] == serial)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window window = find_window(display, argv[1]);
    if (!window)
        return 1;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    std::ofstream out(argv[3]);
    struct stat stop;
    for (long serial = 1; stat(argv[2], &stop) != 0; ++serial) {
        const auto sent = Clock::now();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping);
        event.xclient.data.l[1] = serial;  // the timestamp field, unique per ping
        event.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        if (answered(display, ping, serial, sent + std::chrono::seconds(1)))
            out << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count()
                << "\n" << std::flush;
        else
            out << "none\n" << std::flush;
        std::this_thread::sleep_until(sent + std::chrono::milliseconds(250));
    }
    XCloseDisplay(display);
    return 0;
}
