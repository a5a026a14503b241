#include "app/tk_dnd_window.h"

#include <tk.h>

#include "app/drop_text.h"

namespace tobelin {
namespace {

// Tcl's reasons can run over several lines (the folders it searched): the
// first says what went wrong.
std::string first_line(std::string text)
{
    text = text.substr(0, text.find('\n'));
    return text.empty() ? "no reason given" : text;
}

void check(Tcl_Interp* interp, int code, const char* step)
{
    if (code != TCL_OK)
        throw TclError(std::string(step) + ": " + first_line(utf8_of(Tcl_GetObjResult(interp))) + ".");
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

void find_program_once(const char* argv0)
{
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
        check(interp_, Tcl_Init(interp_), "Cannot find Tcl's script library");
        check(interp_, Tk_Init(interp_), "Cannot open the window");
        try {
            call(interp_, {"package", "require", "tkdnd"});
        } catch (const TclError& e) {
            throw TclError("Cannot load tkdnd, which takes the files dropped onto the list: " +
                           first_line(e.what()) + ".");
        }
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
