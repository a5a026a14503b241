#include "processing/malloc_tuning.h"

#include <cstdlib>
#include <malloc.h>
#include <string>

#include <unistd.h>

#include "processing/usable_cores.h"

namespace tobelin {
namespace {

// A worker's thread and the two libvips threads of its pipeline allocate
// at once; on one arena for all they queue on its lock (1000 small photos
// on 8 CPUs took 2.7 times as long). Each arena keeps what its threads
// freed: two a CPU were 6% faster than one, and held 15% more.
constexpr int kArenasPerCore = 1;

void restart_with_huge_pages(char** argv)
{
    const char* name = "GLIBC_TUNABLES";
    const char* current = std::getenv(name);
    const std::string before = current ? current : "";
    if (before.find("glibc.malloc.hugetlb") != std::string::npos)
        return;
    const std::string tunable = "glibc.malloc.hugetlb=1";
    if (setenv(name, (before.empty() ? tunable : before + ":" + tunable).c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Still here: no /proc. Leave the environment as it was.
    if (current)
        setenv(name, before.c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

void tune_malloc_for_images(char** argv)
{
    restart_with_huge_pages(argv);
    mallopt(M_ARENA_MAX, kArenasPerCore * usable_cores());
    // The largest threshold glibc accepts on 64-bit systems.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}  // namespace tobelin
