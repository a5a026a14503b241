/*
 * Runs test::Writer on images, plain files, damaged images and pipes, and checks the output
 * folder, the source and the console. A Writer is built with its output folder, then called with a
 * source, an output name, an extension and optionally a width, a quality and a WebP flag. An image
 * that cannot be processed prints a line and is copied as it is, while an output that cannot be
 * written ends in an exception. gtest allows one capture of stdout at a time, so each is closed
 * before the next begins.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "processing/files/file_io.h"
#include "processing/files/path_text.h"
#include "tests/entry_writer.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::TempDir;
using test::Writer;
using vips::VImage;

TEST(Writer, NonImagesAreCopiedWhateverTheSettings)
{
    TempDir dir;
    test::write_file(dir / "report.pdf", "%PDF-1.4 pretend");
    test::set_permissions(dir / "report.pdf", 0640);
    test::set_old_times(dir / "report.pdf");
    test::FileState before = test::file_state(dir / "report.pdf");
    test::write_file(dir / "out.pdf", "older output");
    // Width 100, quality 10 and WebP would all change an image; the .pdf must come out with the
    // source's state regardless.
    Writer{dir.path().string()}(dir / "report.pdf", "out.pdf", ".pdf", 100, 10, true);
    EXPECT_EQ(test::file_state(dir / "out.pdf"), before);
    EXPECT_EQ(test::file_state(dir / "report.pdf"), before);
}

TEST(Writer, SourceImageIsOnlyRead)
{
    TempDir dir;
    std::string src = dir / "p.jpg";
    test::write_file(src, test::encode_picture(test::make_picture(120, 80), ".jpg"));
    test::set_permissions(src, 0604);
    test::set_old_times(src);
    test::FileState before = test::file_state(src);
    Writer{dir.path().string()}(src, "q.webp", ".webp", 60, 50, true);
    EXPECT_EQ(test::file_state(src), before);
    // Shows that a conversion took place, since a plain copy would leave the source untouched as
    // well.
    EXPECT_EQ(test::loader_of(dir / "q.webp"), "webp");
}

TEST(Writer, OnlyNamesLeadingOutOfTheFolderAreRefused)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "out" / "Trip");
    test::write_file(dir / "a.jpg", test::encode_picture(test::make_picture(30, 20), ".jpg"));
    test::write_file(dir / "n.txt", "text");
    Writer write{dir / "out"};
    for (const char* name : {"../escape-1.jpg", "Trip/Day-1.jpg", "..", "."}) {
        testing::internal::CaptureStdout();
        EXPECT_THROW(write(dir / "a.jpg", name, ".jpg"), std::exception) << name;
        testing::internal::GetCapturedStdout();
    }
    EXPECT_THROW(write(dir / "n.txt", "../escape-3.txt", ".txt"), std::exception);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out" / "Trip"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);

    if (kPlatformPathStyle == PathStyle::windows) {
        // A backslash separates, and a colon would name a stream of a file.
        for (const char* name : {"..\\C:x-1.jpg", "a\\b.jpg", "ab:c.jpg", "CON.jpg", "a.jpg."}) {
            testing::internal::CaptureStdout();
            EXPECT_THROW(write(dir / "a.jpg", name, ".jpg"), std::exception) << name;
            testing::internal::GetCapturedStdout();
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "out"), {}), 1);
        return;
    }
    // A backslash and a colon are characters of a name here.
    write(dir / "a.jpg", "..\\C:x-1.jpg", ".jpg");
    write(dir / "n.txt", "a\\b.txt", ".txt");
    // This name starts with two dots but is not the name "..", so a check of the prefix alone
    // would refuse it wrongly.
    EXPECT_EQ(test::loader_of(dir / "out/..\\C:x-1.jpg"), "jpeg");
    EXPECT_EQ(test::read_file(dir / "out/a\\b.txt"), "text");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "out"), {}), 3);
}

TEST(Writer, ReleasesEveryDescriptor)
{
    auto open_descriptors = [] { return open_handle_count(); };
    TempDir dir;
    test::write_file(dir / "a.jpg", test::encode_picture(test::make_picture(64, 64), ".jpg"));
    test::write_file(dir / "bad.png", "garbage");
    test::write_file(dir / "n.txt", "text");
    const std::string whole = test::encode_picture(test::make_picture(400, 300), ".jpg");
    // Half of the JPEG keeps the header, so the file opens as an image and fails only once its
    // pixel data runs out.
    test::write_file(dir / "cut.jpg", whole.substr(0, whole.size() / 2));
    Writer write{dir.path().string()};
    // Whatever the first image write opens for the life of the process is open before the count is
    // taken, so it does not look like a leak.
    write(dir / "a.jpg", "warm.jpg", ".jpg", 32);
    int before = open_descriptors();
    testing::internal::CaptureStdout();
    // A descriptor lost once per round would show as 100 more at the end.
    for (int i = 0; i < 100; ++i) {
        write(dir / "a.jpg", "o.webp", ".webp", 32, 90, true);
        write(dir / "bad.png", "o.png", ".png", 32);
        write(dir / "n.txt", "o.txt", ".txt");
        // A source that fails under the WebP encoder, scaled or not.
        write(dir / "cut.jpg", "c.webp", ".webp", std::nullopt, 90, true);
        write(dir / "cut.jpg", "c.webp", ".webp", 100, 90, true);
    }
    // Ends before the count because a capture holds a descriptor of its own, and because it would
    // swallow the message of a failed check.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(open_descriptors(), before);
}

TEST(Fixtures, EachEndsInACorrectImageOrInACopyWithItsLine)
{
    TempDir dir;
    int files = 0;
    for (const auto& fixture : std::filesystem::directory_iterator(FIXTURES_DIR)) {
        if (fixture.path().extension() == ".md")
            continue;
        ++files;
        const std::string source = test::read_file(fixture.path().string());
        const std::string src = dir / fixture.path().filename().string();
        test::write_file(src, source);
        for (bool webp : {false, true}) {
            for (std::optional<int> width : {std::optional<int>(), std::optional<int>(50)}) {
                // plan_entry gets the same width, quality and WebP choice as the Writer below, so
                // the name's extension fits the settings.
                const std::string target_ext = plan_entry(src, {width, 90, webp}).target_ext;
                const std::string name = "out" + target_ext;
                testing::internal::CaptureStdout();
                Writer{dir.path().string()}(src, name, target_ext,
                                            width, 90, webp);
                const std::string console = testing::internal::GetCapturedStdout();
                const std::string out = test::read_file(dir / name);
                const std::string label = fixture.path().filename().string() + (webp ? " webp" : "") +
                                          (width ? " 50" : "");
                // Silence means the picture was processed: it must load, and be 50 pixels wide
                // where that was asked. Output on the console means it was not: there must be
                // exactly one line, and the file must hold the source's bytes.
                if (console.empty()) {
                    VImage image = test::load_picture(dir / name);
                    EXPECT_EQ(image.width(), width.value_or(image.width())) << label;
                } else {
                    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << label;
                    EXPECT_EQ(out, source) << label;
                }
            }
        }
    }
    // Without this, an empty fixtures folder would pass with nothing tested.
    EXPECT_GE(files, 4);
}

TEST(Writer, AFailedWriteLeavesNoPartialFile)
{
    // The file system fills: no file may be written past 2000 bytes.
    TempDir dir;
    test::write_file(dir / "big.jpg", test::encode_picture(test::make_picture(400, 300), ".jpg"));
    test::write_file(dir / "big.txt", std::string(5000, 'x'));
    std::filesystem::create_directory(dir.path() / "out");
    Writer write{dir / "out"};
    std::string console;
    {
        // The inputs are written before this, as the limit would stop them too. The block ends the
        // limit's life before the results are checked.
        test::FileSizeLimit limit(2000);
        if (!limit.active())
            GTEST_SKIP() << "this system cannot limit the size of files";
        testing::internal::CaptureStdout();
        EXPECT_THROW(write(dir / "big.jpg", "big.jpg", ".jpg"), FileError);
        console = testing::internal::GetCapturedStdout();
        EXPECT_THROW(write(dir / "big.txt", "big.txt", ".txt"), FileError);
    }
    EXPECT_TRUE(console.starts_with("画像処理エラー: Cannot write")) << console;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

TEST(Writer, AnythingButARegularFileFailsWithoutWaiting)
{
    TempDir dir;
    // Opening a FIFO for reading normally blocks until something opens it for writing, which
    // nothing does here, so a plain open would hang the test. The first pipe also serves to find
    // out whether the system has them.
    if (!test::make_fifo(dir / "pipe.jpg"))
        GTEST_SKIP() << "this system has no FIFOs in its folders";
    ASSERT_TRUE(test::make_fifo(dir / "pipe.txt"));
    std::filesystem::create_directory(dir.path() / "out");
    Writer write{dir / "out"};
    testing::internal::CaptureStdout();
    EXPECT_THROW(write(dir / "pipe.jpg", "pipe.jpg", ".jpg"), FileError);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_THROW(write(dir / "pipe.txt", "pipe.txt", ".txt"), FileError);
    // The reason is checked because a pipe could also be turned down for holding no image, which
    // would not show that its type was noticed.
    EXPECT_TRUE(console.find("not a regular file") != std::string::npos) << console;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

}  // namespace
}  // namespace tobelin
