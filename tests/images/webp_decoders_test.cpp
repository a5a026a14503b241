/*
 * Runs the BENCH_RUN program as a shell command over four small sources, once per output format,
 * each time in a fresh folder so that one run's results cannot be counted for the other. It then
 * walks the run's Processed_ folders, hands each .webp found there to the decoders, and finally
 * compares how many were found with the number that format should give. All outside tools are
 * judged through the text their command line prints.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "processing/images/formats/webp_container.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Every WebP that a run writes, lossless or lossy, still or animated, is
// read by libwebp's own tools (dwebp, and for an animation webpmux, which
// takes its frames out for dwebp) and by Debian's libvips, as well as by
// the program's libvips.
TEST(WebpDecoders, EveryOutputOfARunOpensInDwebpAndLibvips)
{
    TempDir dir;
    test::write_file(dir / "screenshot.png", test::encode_picture(test::make_screenshot(480, 320), ".png"));
    test::write_file(dir / "photograph.jpg", test::encode_picture(test::make_photograph(480, 320), ".jpg"));
    test::write_file(dir / "shot.webp", test::encode_picture(test::make_screenshot(320, 200), ".webp[lossless]"));
    test::write_file(dir / "screen.gif", test::handmade_gif(120, 80, 0,
                                                           {{0, 0, 120, 80, 3, 10},
                                                            {10, 10, 40, 20, 0, 20},
                                                            {50, 30, 40, 20, 1, 30}}));
    for (const char* format : {"webp", "keep"}) {
        const fs::path run = dir.path() / format;
        fs::create_directory(run);
        for (const char* name : {"screenshot.png", "photograph.jpg", "shot.webp", "screen.gif"})
            fs::copy_file(dir.path() / name, run / name);
        // The cd makes the run's own folder the working directory, so the sources can be named
        // bare and the results land beneath it. A non-zero status ends the test before any output
        // is looked for.
        ASSERT_EQ(std::system(("cd '" + run.string() + "' && '" BENCH_RUN "' '' 90 " + format +
                               " screenshot.png photograph.jpg shot.webp screen.gif >/dev/null 2>&1")
                                  .c_str()),
                  0);
        int webps = 0;
        for (const fs::directory_entry& folder : fs::directory_iterator(run))
            if (folder.path().filename().string().starts_with("Processed_"))
                for (const fs::directory_entry& out : fs::directory_iterator(folder.path())) {
                    if (out.path().extension() != ".webp")
                        continue;
                    ++webps;
                    const std::string path = out.path().string();
                    const std::string label = std::string(format) + "/" + out.path().filename().string();
                    const std::string bytes = test::read_file(path);
                    ASSERT_EQ(bytes.substr(0, 4), "RIFF") << label << ": rewritten, not copied";
                    EXPECT_NO_THROW(test::load_picture(path)) << label;
                    // The tool's own output is discarded and the echo runs only after a zero exit
                    // status, so "read" stands for success. The n=-1 option makes libvips decode
                    // all the frames, not just the first.
                    EXPECT_EQ(test::output_of("vips avg '" + path + "[n=-1]' >/dev/null 2>&1 && echo read"),
                              "read\n")
                        << label;
                    const bool animated = bytes.find("ANMF") != std::string::npos;
                    if (!animated) {
                        EXPECT_EQ(test::output_of("dwebp -quiet '" + path + "' -o /dev/null && echo read"), "read\n")
                            << label;
                        continue;
                    }
                    // webpmux numbers frames from 1, and three is the count given to handmade_gif
                    // above. The extracted file ends in .frame, so the extension check skips it if
                    // the directory walk comes across it.
                    for (int frame = 1; frame <= 3; ++frame)
                        EXPECT_EQ(test::output_of("webpmux -get frame " + std::to_string(frame) + " '" + path +
                                                  "' -o '" + path + ".frame' >/dev/null 2>&1 && dwebp -quiet '" +
                                                  path + ".frame' -o /dev/null && echo read"),
                                  "read\n")
                            << label << ", frame " << frame;
                    EXPECT_TRUE(webp_is_lossless(bytes)) << label;
                }
        // With "webp" all four sources become WebP; with "keep" only shot.webp does. The count
        // also stops the test from passing when no output was found at all.
        EXPECT_EQ(webps, std::string(format) == "webp" ? 4 : 1) << format;
    }
}

}  // namespace
}  // namespace tobelin
