#include <csignal>

#include "app/main_window.h"
#include "processing/huge_pages.h"

int main(int, char** argv)
{
    tobelin::restart_with_huge_pages(argv);
    // Standard output may be a closed pipe; its line is then dropped.
    std::signal(SIGPIPE, SIG_IGN);
    tobelin::FileTobelinApp app;
    app.mainloop();
    return 0;
}
