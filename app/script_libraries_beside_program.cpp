#include "app/window_platform.h"

#include <filesystem>
#include <system_error>

#include "app/tcl_call.h"

namespace tobelin {
namespace {

// The folder of the running program, symbolic links resolved: the portable
// folder holds its lib/ wherever it was unpacked.
std::string program_folder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw TclError("Cannot find the program's own folder: " + error.message() + ".");
    return program.parent_path().string();
}

}  // namespace

// The portable folder carries Tcl's and Tk's scripts and tkdnd in lib/.
// Tcl's own search would start from where it was built, and a TCLLIBPATH
// in the environment would put other packages first: an auto_path set
// beforehand is kept, and Tcl then adds only its library and the folder
// above it, and its built-in folders, which come after ours.
void find_script_libraries(Tcl_Interp* interp)
{
    const std::string lib = program_folder() + "/lib";
    call(interp, {"set", "tcl_library", lib + "/tcl8.6"});
    call(interp, {"set", "tk_library", lib + "/tk8.6"});
    // A list of one folder, whatever spaces or braces its path holds.
    call(interp, {"set", "auto_path", call(interp, {"list", lib})});
}

}  // namespace tobelin
