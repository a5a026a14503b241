// What image jobs hold at their peak, each measured in a process of its
// own, against what they reserved from the memory budget.
//   job_memory FILE OUT_EXTENSION WIDTH|- [QUALITY|- [THREADS]]
//     rewrites one image; prints
//     "estimate=BYTES baseline=BYTES peak=BYTES output=BYTES" (output 0
//     when the rewrite failed, its reason on stderr).
//   job_memory --run BUDGET_BYTES CORES WIDTH|- keep|webp FILE...
//     runs a whole list, as "処理実行" does on a machine of CORES cores,
//     with image jobs under a budget of BUDGET_BYTES; prints its lines,
//     then "peak=BYTES".
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "processing/image_library.h"
#include "processing/images/base/image_limits.h"
#include "processing/images/image_rewrite.h"
#include "processing/malloc_tuning.h"
#include "processing/processing_run.h"

namespace {

using namespace tobelin;

uint64_t peak_resident_bytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

int one_job(int argc, char** argv)
{
    start_image_library();
    const ImageFile file(argv[1]);
    RewriteSettings settings;
    settings.format = format_of_extension(argv[2]);
    if (std::string(argv[3]) != "-")
        settings.target_width = std::stoi(argv[3]);
    if (argc > 4 && std::string(argv[4]) != "-")
        settings.quality = std::stoi(argv[4]);
    if (argc > 5)
        settings.threads = std::stoi(argv[5]);
    const uint64_t baseline = peak_resident_bytes();
    MemoryBudget budget(kImageMemoryBudget);
    // A damaged file fails where its damage is met: what it held up to
    // there is measured all the same.
    size_t output = 0;
    try {
        output = rewrite_image(file, settings, budget).size();
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
    }
    std::cout << "estimate=" << budget.peak() << " baseline=" << baseline
              << " peak=" << peak_resident_bytes() << " output=" << output << "\n";
    return 0;
}

// The run's options as the window would give them; the boxes go to stderr.
class OptionsOnly : public RunView {
public:
    OptionsOnly(std::string width, bool webp) : width_(std::move(width)), webp_(webp) {}
    std::string name_text() override { return ""; }
    std::string width_text() override { return width_; }
    std::string quality_text() override { return "90%"; }
    std::string format_text() override { return webp_ ? "WebPに変換" : "元の形式のまま"; }
    void set_status(const std::string&) override {}
    void set_progress_maximum(int) override {}
    void set_progress_value(int) override {}
    void redraw() override {}
    void take_window_events() override {}
    void show_warning(const std::string&, const std::string& text) override { std::cerr << text << "\n"; }
    void show_error(const std::string&, const std::string& text) override { std::cerr << text << "\n"; }
    void show_info(const std::string&, const std::string& text) override { std::cerr << text << "\n"; }
    void clear_list() override {}

private:
    std::string width_;
    bool webp_;
};

int whole_run(int argc, char** argv)
{
    load_image_library();
    limit_image_memory(std::stoull(argv[2]));
    RunHooks hooks;
    hooks.cores = std::stoi(argv[3]);
    OptionsOnly view(argv[4] == std::string("-") ? "" : argv[4], argv[5] == std::string("webp"));
    run_processing(std::vector<std::string>(argv + 6, argv + argc), view, hooks);
    std::cout << std::flush;
    std::cout << "peak=" << peak_resident_bytes() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool run = argc > 1 && std::string(argv[1]) == "--run";
    if (argc < (run ? 7 : 4)) {
        std::cerr << "usage: job_memory FILE OUT_EXTENSION WIDTH|- [QUALITY|- [THREADS]]\n"
                     "       job_memory --run BUDGET_BYTES CORES WIDTH|- keep|webp FILE...\n";
        return 2;
    }
    // As the program itself serves the decoders' buffers.
    tune_malloc_for_images(argv);
    try {
        return run ? whole_run(argc, argv) : one_job(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
