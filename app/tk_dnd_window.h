// A Tk top-level application window made drop-capable by tkdnd: owns the
// interpreter, the main window "." and the drop extension.
#pragma once

#include <initializer_list>

#include <tcl.h>

#include "app/tcl_call.h"

namespace tobelin {

class TkDndWindow {
public:
    // Throws TclError with one sentence that says why the window cannot be
    // made: no display, no tkdnd, no Tcl script library.
    TkDndWindow();
    virtual ~TkDndWindow();

    // Tells Tcl where the program is, so that it finds its script library
    // beside it; before the first window. Without it, Tcl looks where it
    // was built to look.
    static void find_program(const char* argv0);
    TkDndWindow(const TkDndWindow&) = delete;
    TkDndWindow& operator=(const TkDndWindow&) = delete;

    Tcl_Interp* interp() const { return interp_; }

    // Runs Tk's event loop until the main window is destroyed.
    void mainloop();

    // One Tcl command, its words given as objects.
    TclObj tk(std::initializer_list<TclArg> words) const { return call(interp_, words); }

private:
    Tcl_Interp* interp_;
};

}  // namespace tobelin
