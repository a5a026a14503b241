/*
 * Asks for the calling thread's affinity mask with ever larger sets, and falls back to the
 * hardware's thread count if none is accepted.
 */
#include "processing/usable_cores.h"

#include <algorithm>
#include <thread>

#include <sched.h>

namespace tobelin {

int usable_cores()
{
    // Sized for machines of more CPUs than a fixed cpu_set_t holds.
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 8) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            break;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        // Fails while the kernel's mask is larger than the set: 1024 CPUs, then 8192.
        const bool known = sched_getaffinity(0, size, set) == 0;
        const int count = known ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (known)
            return std::max(1, count);
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace tobelin
