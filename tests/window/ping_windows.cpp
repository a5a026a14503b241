// Asks the window titled TITLE whether it answers, as Windows does before
// it calls a window hung: WM_NULL through SendMessageTimeout, every 250 ms,
// each given a second, until a window titled STOP appears. Writes each
// call's milliseconds to OUT-FILE, or "none" when it failed or timed out,
// one a line. Exits 1 when no window is titled TITLE.
//   ping_windows.exe TITLE STOP OUT-FILE
#include <windows.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    const HWND window = FindWindowW(nullptr, argv[1]);
    if (!window)
        return 1;
    std::ofstream out(argv[3]);
    using Clock = std::chrono::steady_clock;
    while (!FindWindowW(nullptr, argv[2])) {
        const auto sent = Clock::now();
        DWORD_PTR result = 0;
        const LRESULT answered =
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &result);
        if (answered)
            out << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count()
                << "\n" << std::flush;
        else
            out << "none\n" << std::flush;
        std::this_thread::sleep_until(sent + std::chrono::milliseconds(250));
    }
    return 0;
}
