#include "app/input_hold.h"

#include <tk.h>

namespace tobelin {
namespace {

// Enough for whatever a burst of input queues between two calls, yet a
// bound, so that a flood of motion cannot keep the run from going on.
constexpr int kMostEventsAtOnce = 2000;

constexpr unsigned kAnyButton = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

// What the user does to the controls. Crossing the controls with no button
// down only changes their hover look, so that a button that the pointer
// leaves during a run does not stay lit; with a button down, Tk's bindings
// would drag a selection or scroll.
bool is_user_input(const XEvent& event)
{
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case MouseWheelEvent:
        return true;
    case EnterNotify:
    case LeaveNotify:
        return (event.xcrossing.state & kAnyButton) != 0;
    default:
        return false;
    }
}

int pass_over_input(ClientData hold, XEvent* event)
{
    return static_cast<const InputHold*>(hold)->held() && is_user_input(*event);
}

}  // namespace

InputHold::InputHold()
{
    Tk_CreateGenericHandler(pass_over_input, this);
}

InputHold::~InputHold()
{
    Tk_DeleteGenericHandler(pass_over_input, this);
}

void InputHold::take_window_events()
{
    // The window system's events, and file events because on X11 they are
    // what reads its connection; no timer runs under a run.
    const int flags = TCL_WINDOW_EVENTS | TCL_FILE_EVENTS | TCL_DONT_WAIT;
    for (int i = 0; i < kMostEventsAtOnce && Tcl_DoOneEvent(flags); ++i) {
    }
    while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
    }
}

}  // namespace tobelin
