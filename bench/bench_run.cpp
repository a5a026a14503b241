// Drives the processing run without a window, through the same core that
// "処理実行" uses: bench_run WIDTH QUALITY webp|keep FILE...
// FILE may be @LIST (bench/listed_files.h).
// Prints the run's own seconds, without the program's start-up, to stderr.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "bench/listed_files.h"
#include "processing/files/file_io.h"
#include "processing/malloc_tuning.h"
#include "processing/processing_run.h"

namespace {

// Answers the run from fixed strings and drops its status and progress. A warning or an error ends
// the process, so seconds are printed only for a run that raised neither; information goes to
// stderr and the run carries on.
class SilentView : public tobelin::RunView {
public:
    SilentView(std::string width, std::string quality, std::string format)
        : width_(std::move(width)), quality_(std::move(quality)), format_(std::move(format)) {}
    std::string name_text() override { return ""; }
    std::string width_text() override { return width_; }
    std::string quality_text() override { return quality_; }
    std::string format_text() override { return format_; }
    void set_status(const std::string&) override {}
    void set_progress_maximum(int) override {}
    void set_progress_value(int) override {}
    void redraw() override {}
    void take_window_events() override {}
    void show_warning(const std::string&, const std::string& text) override { fail(text); }
    void show_error(const std::string&, const std::string& text) override { fail(text); }
    void show_info(const std::string&, const std::string& text) override { std::cerr << text << "\n"; }
    void clear_list() override {}

private:
    // std::exit does not unwind the stack: the run is cut off where it stands, and main's local
    // objects are not destroyed.
    [[noreturn]] static void fail(const std::string& text)
    {
        std::cerr << text << "\n";
        std::exit(1);
    }
    std::string width_, quality_, format_;
};

}  // namespace

int main(int argc, char** argv)
{
    // The program's name, three settings and at least one file make 5.
    if (argc < 5) {
        std::cerr << "usage: bench_run WIDTH QUALITY webp|keep FILE...\n";
        return 2;
    }
    tobelin::tune_malloc_for_images(argv);
    const std::vector<std::string> args = tobelin::program_arguments(argc, argv);
    // QUALITY is given bare: 90 becomes "90%". Only the exact word webp chooses conversion;
    // anything else, a misspelling too, keeps the original format.
    SilentView view(args[1], args[2] + "%", args[3] == "webp" ? "WebPに変換" : "元の形式のまま");
    // Lists are read before the clock starts, so their reading is not counted. An empty @LIST
    // passes the argument check yet adds no file.
    const std::vector<std::string> files = listed_files({args.begin() + 4, args.end()});
    const auto start = std::chrono::steady_clock::now();
    tobelin::run_processing(files, view);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cerr << "run seconds: " << took.count() << "\n";
    // Counted after the run has returned, so descriptors it left open are included.
    std::cerr << "open descriptors: " << tobelin::open_handle_count() << "\n";
    return 0;
}
