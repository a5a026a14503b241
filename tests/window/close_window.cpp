// Asks a top-level window to close the way a window manager does: a
// WM_DELETE_WINDOW message. Usage: close_window TITLE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstring>

// The exit status is 0 if at least one window was asked to close, 1 if no title matched, and 2 for
// a wrong argument count or no display.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, root, &root, &parent, &children, &count);
    int found = 1;
    // Only direct children of the root are compared, by exact title. The loop goes on after a
    // match, so every window with that title gets the request.
    for (unsigned int i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name && std::strcmp(name, argv[1]) == 0) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, children[i], False, NoEventMask, &event);
            found = 0;
        }
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    // XSendEvent only buffers the request. Closing the connection flushes it, so returning without
    // this could lose the message.
    XCloseDisplay(display);
    return found;
}
