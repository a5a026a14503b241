// Waits until keys typed from the X side would reach a text field of the
// window titled TITLE: that window is the foreground window and its
// keyboard focus is in an edit control. A new dialog takes a while under
// Wine before both hold, and keys typed earlier go to the window that was
// active before it. Exits 1 when that has not happened within 20 seconds.
//   await_typing.exe TITLE
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

bool typing_reaches_a_field_of(const wchar_t* title)
{
    const HWND window = FindWindowW(nullptr, title);
    if (!window || GetForegroundWindow() != window)
        return false;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus)
        return false;
    wchar_t kind[32] = {};
    GetClassNameW(info.hwndFocus, kind, 32);
    return std::wstring(kind) == L"Edit" && IsChild(window, info.hwndFocus);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!typing_reaches_a_field_of(argv[1])) {
        if (std::chrono::steady_clock::now() > deadline)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
