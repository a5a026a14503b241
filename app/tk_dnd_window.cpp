/*
 * Builds one Tcl interpreter holding Tk and the drop layer, and deletes it with the window. The
 * constructor runs its steps in a fixed order; when one throws, the interpreter goes and the
 * exception passes on.
 */
#include "app/tk_dnd_window.h"

#include <tk.h>

#include "app/drop_layer.h"
#include "app/window_platform.h"

namespace tobelin {
namespace {

// Tcl's reasons can run over several lines (the folders it searched): the
// first says what went wrong.
std::string first_line(std::string text)
{
    // Without a newline, find gives npos and substr keeps the whole text; "a\nb" becomes "a".
    text = text.substr(0, text.find('\n'));
    return text.empty() ? "no reason given" : text;
}

void check(Tcl_Interp* interp, int code, const char* step)
{
    if (code != TCL_OK)
        throw TclError(std::string(step) + ": " + first_line(utf8_of(Tcl_GetObjResult(interp))) + ".");
}

void find_program_once(const char* argv0)
{
    // The static is set once per process, so the first argv0 counts: a window made before
    // find_program has already settled it with nullptr.
    static const bool found = (Tcl_FindExecutable(argv0), true);
    (void)found;
}

Tcl_Interp* create_interp()
{
    find_program_once(nullptr);
    return Tcl_CreateInterp();
}

}  // namespace

void TkDndWindow::find_program(const char* argv0)
{
    find_program_once(argv0);
}

TkDndWindow::TkDndWindow() : interp_(create_interp())
{
    try {
        // File names are UTF-8 whatever the user's locale says.
        check(interp_, Tcl_SetSystemEncoding(interp_, "utf-8"), "Cannot use UTF-8 for file names");
        find_script_libraries(interp_);
        check(interp_, Tcl_Init(interp_), "Cannot find Tcl's script library");
        check(interp_, Tk_Init(interp_), "Cannot open the window");
        use_program_icon(interp_);
        try {
            start_drop_layer(interp_);
        } catch (const TclError& e) {
            throw TclError("Cannot take files dropped onto the list: " + first_line(e.what()) + ".");
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the interpreter must be deleted
        // here.
        Tcl_DeleteInterp(interp_);
        throw;
    }
}

TkDndWindow::~TkDndWindow()
{
    Tcl_DeleteInterp(interp_);
}

void TkDndWindow::mainloop()
{
    Tk_MainLoop();
}

}  // namespace tobelin
