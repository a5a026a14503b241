#include "app/tk_dnd_window.h"

#include <tk.h>

#include "app/drop_text.h"

namespace tobelin {
namespace {

void check(Tcl_Interp* interp, int code, const char* step)
{
    if (code != TCL_OK)
        throw TclError(std::string(step) + ": " + utf8_of(Tcl_GetObjResult(interp)));
}

// tkdnd 2.6 turns each %XX of a dropped file:// URI into one character, so
// "caf%C3%A9.jpg" would arrive as "cafÃ©.jpg". Its unquoting is replaced by one
// that reads the escapes as UTF-8 bytes.
void repair_uri_unquoting(Tcl_Interp* interp)
{
    create_command(interp, "::tkdnd::urn_unquote", [](const std::vector<Tcl_Obj*>& args) {
        if (args.size() != 1)
            throw TclError("wrong # args: should be \"urn_unquote url\"");
        return tcl_text(unquote_uri(utf8_of(args[0])));
    });
}

Tcl_Interp* create_interp()
{
    static const bool found = (Tcl_FindExecutable(nullptr), true);
    (void)found;
    return Tcl_CreateInterp();
}

}  // namespace

TkDndWindow::TkDndWindow() : interp_(create_interp())
{
    try {
        // File names are UTF-8 whatever the user's locale says.
        check(interp_, Tcl_SetSystemEncoding(interp_, "utf-8"), "encoding");
        check(interp_, Tcl_Init(interp_), "Tcl_Init");
        check(interp_, Tk_Init(interp_), "Tk_Init");
        call(interp_, {"package", "require", "tkdnd"});
        repair_uri_unquoting(interp_);
    } catch (...) {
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
