/*
 * Runs a separate program on a temporary folder and searches the dynamic loader's log, mixed with
 * the program's own output, to tell whether the image library was loaded.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "tests/test_support.h"

namespace tobelin {
namespace {

namespace fs = std::filesystem;

// bench_run drives the run in a program that, like the window's, does not
// link the image library: it is loaded when the run meets an image.
std::string run_without_window(const test::TempDir& dir, const std::string& files)
{
    // LD_DEBUG=files makes the loader report the libraries it opens, by default on stderr, hence
    // the redirection.
    return test::output_of("cd '" + dir.path().string() + "' && LD_DEBUG=files " BENCH_RUN
                           " 100 90 keep " + files + " 2>&1");
}

// Returns the first match in no set order, so a folder should see one run; without a match the
// path is empty.
fs::path output_folder(const test::TempDir& dir)
{
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("Processed_"))
            return entry.path();
    return {};
}

TEST(ImageLibrary, IsLoadedWhenARunMeetsAnImage)
{
    test::TempDir dir;
    test::write_file(dir / "a.jpg", test::encode_picture(test::make_picture(400, 200), ".jpg"));
    std::string log = run_without_window(dir, "a.jpg");
    EXPECT_NE(log.find("libtobelin_images.so"), std::string::npos);
    EXPECT_EQ(test::load_picture((output_folder(dir) / "a.jpg").string()).width(), 100);
}

TEST(ImageLibrary, IsNeverLoadedForARunOfPlainCopies)
{
    test::TempDir dir;
    test::write_file(dir / "a.txt", "text");
    std::string log = run_without_window(dir, "a.txt");
    // Shows that the run finished, since a program that failed to start would also leave the
    // library names out of the log.
    EXPECT_NE(log.find("1 個のファイルを処理しました"), std::string::npos);
    EXPECT_EQ(log.find("libtobelin_images.so"), std::string::npos);
    EXPECT_EQ(log.find("libvips"), std::string::npos);
    EXPECT_EQ(test::read_file((output_folder(dir) / "a.txt").string()), "text");
}

}  // namespace
}  // namespace tobelin
