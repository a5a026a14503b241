// A Tk top-level application window made drop-capable by tkdnd: owns the
// interpreter, the main window "." and the drop extension.
#pragma once

#include <initializer_list>

#include <tcl.h>

#include "app/tcl_call.h"

namespace tobelin {

class TkDndWindow {
public:
    TkDndWindow();
    virtual ~TkDndWindow();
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
