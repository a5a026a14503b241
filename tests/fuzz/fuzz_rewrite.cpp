// Fuzzes the rewrite of one file from its bytes, through the path the run
// uses: the entry's plan, the rewrite in memory, the writer. Whatever the
// bytes, the output is a decodable image or the source's own bytes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "processing/entry_plan.h"
#include "processing/file_writer.h"
#include "processing/image_library.h"
#include "processing/images/loading/image_loading.h"

namespace {

const char* const kSuffixes[] = {".jpg", ".jpeg", ".png", ".bmp", ".webp", ".tiff", ".gif"};

std::filesystem::path work_folder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = "/tmp/tobelin-fuzz-XXXXXX";
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    return folder;
}

std::string read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tobelin::start_image_library("tobelin-fuzz");
    // The failure lines are expected; they are not the fuzzer's output.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the name's suffix, the WebP choice and the width.
    const std::string suffix = kSuffixes[data[0] % 7];
    const bool webp = data[0] & 0x80;
    const std::optional<int> width =
        data[1] == 0 ? std::nullopt : std::optional<int>(data[1] * 4);
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::filesystem::path src = work_folder() / ("in" + suffix);
    std::ofstream(src, std::ios::binary) << bytes;
    const tobelin::EntryPlan plan = tobelin::plan_entry(src.string(), {width, 75, webp});
    std::optional<tobelin::Rewritten> rewritten;
    const std::string name = "out" + plan.target_ext;
    tobelin::process_entry(plan, tobelin::destination_path(work_folder().string(), name), [&] {
        rewritten = tobelin::rewrite_to_memory(src.string(), *plan.rewrite);
        return *rewritten;
    });

    const std::string written = read(work_folder() / name);
    if ((!rewritten || !rewritten->bytes) && written != bytes)
        __builtin_trap();  // a failed rewrite must leave the source's copy
    if (rewritten && rewritten->bytes && written != rewritten->bytes->joined())
        __builtin_trap();
    return 0;
}
