#include <csignal>

#include "processing/image_loading.h"

int main(int, char** argv)
{
    // Standard output may be a closed pipe; its line is then dropped.
    std::signal(SIGPIPE, SIG_IGN);
    tobelin::start_image_library(argv[0]);
    return 0;
}
