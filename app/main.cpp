#include <csignal>

#include "app/main_window.h"
#include "processing/malloc_tuning.h"

int main(int, char** argv)
{
    tobelin::tune_malloc_for_images(argv);
    // Standard output may be a closed pipe; its line is then dropped.
    std::signal(SIGPIPE, SIG_IGN);
    tobelin::FileTobelinApp app;
    app.mainloop();
    return 0;
}
