// Drops from Explorer: Windows sends WM_DROPFILES to the nearest window
// that accepts files, here the top-level frame (Tk's wrapper around "."),
// whose window procedure is subclassed. A drop is taken only when its point
// lies on the drop target; its paths go to the same command that tkdnd's
// drops reach elsewhere, as one Tcl list.
#include "app/drop_layer.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/tcl_call.h"
#include "processing/files/windows_text.h"

namespace tobelin {
namespace {

struct DropTarget {
    Tcl_Interp* interp = nullptr;
    std::string widget;
    std::string command;
    HWND frame = nullptr;
    WNDPROC frame_procedure = nullptr;
};

// One window, one drop target: the program's list.
DropTarget target;

int tk_int(std::initializer_list<TclArg> words)
{
    return std::atoi(utf8_of(call(target.interp, words).get()).c_str());
}

bool lies_on_target(POINT screen)
{
    const int x = tk_int({"winfo", "rootx", target.widget});
    const int y = tk_int({"winfo", "rooty", target.widget});
    const int width = tk_int({"winfo", "width", target.widget});
    const int height = tk_int({"winfo", "height", target.widget});
    return screen.x >= x && screen.x < x + width && screen.y >= y && screen.y < y + height;
}

void take_drop(HWND window, HDROP drop)
{
    POINT point;
    DragQueryPoint(drop, &point);
    ClientToScreen(window, &point);
    if (!lies_on_target(point))
        return;
    std::vector<TclObj> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(tcl_text(utf8_of_wide(path)));
    }
    std::vector<Tcl_Obj*> elements;
    for (const TclObj& path : paths)
        elements.push_back(path.get());
    TclObj list(Tcl_NewListObj(static_cast<int>(elements.size()), elements.data()));
    call(target.interp, {target.command, list});
}

LRESULT CALLBACK frame_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message != WM_DROPFILES)
        return CallWindowProcW(target.frame_procedure, window, message, wparam, lparam);
    HDROP drop = reinterpret_cast<HDROP>(wparam);
    // Called from the event loop, like a binding: a failure becomes Tk's
    // background error, not an exception through Windows' frames.
    try {
        take_drop(window, drop);
    } catch (const std::exception& e) {
        Tcl_SetObjResult(target.interp, tcl_text(e.what()).get());
        Tcl_BackgroundException(target.interp, TCL_ERROR);
    }
    DragFinish(drop);
    return 0;
}

// Tk makes the frame when "." is first mapped: drops are accepted from then.
void accept_drops()
{
    if (target.frame)
        return;
    const std::string id = utf8_of(call(target.interp, {"wm", "frame", "."}).get());
    HWND frame = reinterpret_cast<HWND>(std::strtoull(id.c_str(), nullptr, 16));
    if (!frame)
        return;
    target.frame = frame;
    target.frame_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frame_procedure)));
    DragAcceptFiles(frame, TRUE);
}

}  // namespace

void start_drop_layer(Tcl_Interp* interp)
{
    target.interp = interp;
}

void register_drop_target(Tcl_Interp* interp, const std::string& widget, const std::string& command)
{
    target.interp = interp;
    target.widget = widget;
    target.command = command;
    create_command(interp, "::tobelin::accept_drops", [](const std::vector<Tcl_Obj*>&) {
        accept_drops();
        return TclObj();
    });
    call(interp, {"bind", widget, "<Map>", "::tobelin::accept_drops"});
}

}  // namespace tobelin
