#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "processing/images/loading/image_loading.h"

#include <vips/vector.h>
#include "tests/test_support.h"

namespace tobelin {
namespace {

namespace fs = std::filesystem;

// bench_run drives the run in a program that, like the window's, does not
// link the image library: it is loaded when the run meets an image.
std::string run_without_window(const test::TempDir& dir, const std::string& files)
{
    return test::output_of("cd '" + dir.path().string() + "' && LD_DEBUG=files " BENCH_RUN
                           " 100 90 keep " + files + " 2>&1");
}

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
    // The libvips that ships beside the image library, which brings its own
    // glib: never the system's libvips, nor a second glib beside it.
    EXPECT_NE(log.find("libvips-cpp.so.8.18"), std::string::npos);
    EXPECT_EQ(log.find("libvips.so"), std::string::npos);
    EXPECT_EQ(log.find("libvips-cpp.so.42"), std::string::npos);
    EXPECT_EQ(log.find("libglib-2.0.so"), std::string::npos);
    EXPECT_EQ(log.find("libgobject-2.0.so"), std::string::npos);
}

TEST(ImageLibrary, TheWindowProgramLinksNoGlib)
{
    // The window's own libraries (Tk, X11, fontconfig) must not bring the
    // system's glib into the process that later loads libvips with its own.
    const std::string libraries = test::output_of("ldd " TOBELIN_PROGRAM);
    EXPECT_NE(libraries.find("libtk8.6"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("glib"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("gobject"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libvips"), std::string::npos) << libraries;
}

TEST(ImageLibrary, RunsTheOneLibvipsWithItsVectorCodeOn)
{
    start_image_library();
    EXPECT_EQ(vips_version(0), 8);
    EXPECT_EQ(vips_version(1), 18);
    EXPECT_TRUE(vips_vector_isenabled());
}

TEST(ImageLibrary, IsNeverLoadedForARunOfPlainCopies)
{
    test::TempDir dir;
    test::write_file(dir / "a.txt", "text");
    std::string log = run_without_window(dir, "a.txt");
    EXPECT_NE(log.find("1 個のファイルを処理しました"), std::string::npos);
    EXPECT_EQ(log.find("libtobelin_images.so"), std::string::npos);
    EXPECT_EQ(log.find("libvips"), std::string::npos);
    EXPECT_EQ(test::read_file((output_folder(dir) / "a.txt").string()), "text");
}

TEST(ImageLibrary, NeverDecodesIntoTemporaryFiles)
{
    EXPECT_GE(vips_get_disc_threshold(), uint64_t{1} << 40);
}

TEST(ImageFile, EachBmpImageOwnsTheBytesItWasReadFrom)
{
    // BMP is read whole into memory; an image opened earlier must not read
    // the bytes of a later opening.
    test::TempDir dir;
    const std::string path = dir / "a.bmp";
    test::write_file(path, test::encode_picture(test::make_picture(30, 20), ".bmp"));
    const ImageFile file(path);
    vips::VImage first = file.open();
    test::write_file(path, test::encode_picture((test::make_picture(64, 48) * 0 + 7).cast(VIPS_FORMAT_UCHAR), ".bmp"));
    vips::VImage second = file.open();
    EXPECT_EQ(second.width(), 64);
    EXPECT_EQ(second.avg(), 7);
    EXPECT_EQ(first.width(), 30);
    EXPECT_EQ(first.extract_band(0).max(), 255) << "the first picture's own gradient";
    second = vips::VImage();
    EXPECT_EQ(first.extract_band(0).max(), 255);
}

TEST(ImageFile, AGifsDecoderSharesTheOneCopyOfItsFileUntilItGoes)
{
    // A GIF is decoded from the whole file in memory, which the pieces of
    // its animation read too: one copy while its decoder holds it, and the
    // file as it is now once none does.
    test::TempDir dir;
    const std::string path = dir / "a.gif";
    const std::string before = test::encode_picture(test::make_picture(30, 20), ".gif");
    const std::string after = test::encode_picture(test::make_picture(64, 48), ".gif");
    test::write_file(path, before);
    const ImageFile file(path);
    const int held_before = image_files_held();
    vips::VImage decoder = file.open(1, true);
    EXPECT_EQ(image_files_held(), held_before + 1);
    test::write_file(path, after);
    EXPECT_EQ(*file.whole_file(), before);
    EXPECT_EQ(file.whole_file().get(), file.whole_file().get());
    decoder = vips::VImage();
    EXPECT_EQ(image_files_held(), held_before);
    EXPECT_EQ(*file.whole_file(), after);
    EXPECT_EQ(file.open().width(), 64);
}

}  // namespace
}  // namespace tobelin
