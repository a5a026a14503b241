/*
 * Reaches the image library through one table of function pointers, looked up by symbol name on
 * first use and kept for later calls. Failures travel as exceptions, except through
 * rewrite_to_memory, which sorts them into the outcomes of Rewritten.
 */
#include "processing/image_library.h"

#include "processing/failure_text.h"
#include "processing/program_library.h"

namespace tobelin {
namespace {

const ImageFunctions& image_functions()
{
    // A failed load throws out of the initialiser, so the next call tries again.
    static const ImageFunctions* loaded = [] {
        auto get = reinterpret_cast<const ImageFunctions* (*)()>(
            load_program_library_symbol("tobelin_images", "tobelin_image_functions"));
        const ImageFunctions* functions = get();
        // Part of the initialiser, so threads arriving together wait for it before any of them
        // gets the table.
        functions->start();
        return functions;
    }();
    return *loaded;
}

}  // namespace

void load_image_library()
{
    image_functions();
}

EncodedBytes rewrite_image_file(const std::string& path, const RewriteSettings& settings)
{
    return image_functions().rewrite_file(path, settings);
}

Rewritten rewrite_to_memory(const std::string& path, const RewriteSettings& settings)
{
    Rewritten result;
    try {
        result.bytes = rewrite_image_file(path, settings);
    } catch (const JobDeferred&) {
        // Caught ahead of catch (...), which would record a deferral as a failure.
        result.deferred = true;
    } catch (...) {
        result.failure = describe_current_exception();
    }
    return result;
}

void end_image_thread()
{
    image_functions().end_thread();
}

void limit_image_memory(uint64_t bytes)
{
    image_functions().limit_memory(bytes);
}

}  // namespace tobelin
