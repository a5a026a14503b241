// Tunes malloc as the program does (restarting itself), then prints the
// tunables it ended up with and its arguments, one per line.
#include <cstdio>
#include <cstdlib>

#include "processing/malloc_tuning.h"

int main(int argc, char** argv)
{
    tobelin::tune_malloc_for_images(argv);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("%s\n", tunables ? tunables : "(unset)");
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", argv[i]);
    return 0;
}
