#include "app/window_platform.h"

#include <windows.h>

#include "app/tcl_call.h"
#include "processing/files/windows_text.h"

namespace tobelin {

// A windowed program has no console: the reason goes into a box.
void report_startup_failure(const std::string& sentence)
{
    MessageBoxW(nullptr, wide_of(sentence).c_str(), L"Tobelin", MB_OK | MB_ICONERROR);
}

namespace {

// The program's path, with '/' as Tcl writes it.
std::string program_path()
{
    std::string path = utf8_of_wide(program_file());
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

}  // namespace

// The program ships Tcl's and Tk's scripts in lib/ beside it; Tcl would
// look in the folder above the one that holds its DLL.
void find_script_libraries(Tcl_Interp* interp)
{
    const std::string program = program_path();
    const std::string folder = program.substr(0, program.find_last_of('/'));
    call(interp, {"set", "tcl_library", folder + "/lib/tcl8.6"});
    call(interp, {"set", "tk_library", folder + "/lib/tk8.6"});
}

// Tk would show its own feather: the icon in the program's resources
// goes to every window of the program instead.
void use_program_icon(Tcl_Interp* interp)
{
    call(interp, {"wm", "iconbitmap", ".", "-default", program_path()});
}

// The system DPI: the program declares itself aware of it in its
// manifest, so Windows reports the real one instead of stretching a
// 96-dpi picture of the window. Tk sizes fonts by the same value.
double display_dpi(Tcl_Interp*)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 96.0;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96.0;
}

bool controls_in_fixed_pixels()
{
    return false;
}

}  // namespace tobelin
