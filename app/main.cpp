#include <csignal>

#include "app/main_window.h"
#include "processing/image_loading.h"

int main(int, char** argv)
{
    // Standard output may be a closed pipe; its line is then dropped.
    std::signal(SIGPIPE, SIG_IGN);
    tobelin::start_image_library(argv[0]);
    tobelin::FileTobelinApp app;
    app.mainloop();
    return 0;
}
