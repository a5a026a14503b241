// Rewrites one image in a process of its own and reports what its job
// reserved against what the process held at its peak:
//   job_memory FILE OUT_EXTENSION WIDTH|- [QUALITY|- [THREADS]]
// prints "estimate=BYTES baseline=BYTES peak=BYTES output=BYTES".
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <sys/resource.h>

#include "processing/image_rewrite.h"
#include "processing/malloc_tuning.h"

namespace {

uint64_t peak_resident_bytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: job_memory FILE OUT_EXTENSION WIDTH|- [QUALITY|- [THREADS]]\n";
        return 2;
    }
    // As the program itself serves the decoders' buffers.
    tobelin::tune_malloc_for_images(argv);
    using namespace tobelin;
    try {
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
        const EncodedBytes bytes = rewrite_image(file, settings, budget);
        std::cout << "estimate=" << budget.peak() << " baseline=" << baseline
                  << " peak=" << peak_resident_bytes() << " output=" << bytes.size() << "\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
