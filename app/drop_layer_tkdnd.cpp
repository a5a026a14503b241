#include "app/drop_layer.h"

#include "app/drop_text.h"
#include "app/tcl_call.h"

namespace tobelin {
namespace {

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

}  // namespace

void start_drop_layer(Tcl_Interp* interp)
{
    call(interp, {"package", "require", "tkdnd"});
    repair_uri_unquoting(interp);
}

void register_drop_target(Tcl_Interp* interp, const std::string& widget, const std::string& command)
{
    // tkdnd hands over the dropped paths as a Tcl list in %D.
    call(interp, {"tkdnd::drop_target", "register", widget, "DND_Files"});
    call(interp, {"bind", widget, "<<Drop>>", command + " %D"});
}

}  // namespace tobelin
