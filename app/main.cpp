#include <exception>
#include <memory>

#include "app/main_window.h"
#include "app/window_platform.h"
#include "processing/files/file_io.h"
#include "processing/malloc_tuning.h"

int main(int, char** argv)
{
    tobelin::tune_malloc_for_images(argv);
    // Standard output may be a closed pipe; its line is then dropped.
    tobelin::prepare_standard_output();
    // Tcl finds its script library relative to the program.
    tobelin::TkDndWindow::find_program(argv[0]);
    std::unique_ptr<tobelin::FileTobelinApp> app;
    try {
        app = std::make_unique<tobelin::FileTobelinApp>();
    } catch (const std::exception& e) {
        tobelin::report_startup_failure(e.what());
        return 1;
    }
    app->mainloop();
    return 0;
}
