#include "processing/usable_cores.h"

#include <algorithm>
#include <bitset>
#include <thread>

#include <windows.h>

namespace tobelin {

int usable_cores()
{
    // The process's mask covers its processor group, up to 64 CPUs, which
    // is all a process starts on unless it asks for more.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace tobelin
