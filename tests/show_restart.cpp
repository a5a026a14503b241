// Restarts itself for huge pages as the program does, then prints the
// tunables it ended up with and its arguments, one per line.
#include <cstdio>
#include <cstdlib>

#include "processing/huge_pages.h"

int main(int argc, char** argv)
{
    tobelin::restart_with_huge_pages(argv);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("%s\n", tunables ? tunables : "(unset)");
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", argv[i]);
    return 0;
}
