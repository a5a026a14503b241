// What only Windows asks of the file code: a source that another program
// holds open is still read, and none is left locked.
#include <windows.h>

#include <gtest/gtest.h>

#include "processing/entry_plan.h"
#include "processing/file_copy.h"
#include "processing/files/windows_text.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::TempDir;

// Opened as an editor keeps a file open: reading and writing, others may
// read and write too, but not delete it.
HANDLE hold_open(const std::string& path, DWORD share)
{
    return CreateFileW(wide_of(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool nobody_else_has_it_open(const std::string& path)
{
    HANDLE alone = hold_open(path, 0);
    if (alone == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(alone);
    return true;
}

TEST(WindowsFiles, ASourceThatAnotherProgramHoldsOpenIsReadAndLeftUnlocked)
{
    TempDir dir;
    test::write_file(dir / "note.txt", "kept open elsewhere");
    test::write_file(dir / "photo.jpg", test::encode_picture(test::make_picture(200, 100), ".jpg"));
    for (const char* name : {"note.txt", "photo.jpg"}) {
        HANDLE other = hold_open(dir / name, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_NE(other, INVALID_HANDLE_VALUE) << name;
        testing::internal::CaptureStdout();
        process_entry(plan_entry(dir / name, {50, 90, false}),
                      destination_path(dir.path().string(), std::string("out-") + name));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
        CloseHandle(other);
        EXPECT_TRUE(nobody_else_has_it_open(dir / name)) << name << " is still held";
    }
    EXPECT_EQ(test::read_file(dir / "out-note.txt"), "kept open elsewhere");
    EXPECT_EQ(test::load_picture(dir / "out-photo.jpg").width(), 50);
}

TEST(WindowsFiles, ALongPathIsReachedAndARejectedNameFailsReadably)
{
    TempDir dir;
    // Past 260 characters only the "\\?\" form reaches a file.
    std::string folder = dir.path().string();
    while (folder.size() < 300)
        folder += "\\folder-with-a-long-name";
    ASSERT_TRUE(std::filesystem::create_directories(test::fs_path("\\\\?\\" + folder)));
    const std::string src = folder + "\\source.txt";
    test::write_file("\\\\?\\" + src, "deep");
    copy_file_with_times(src, destination_path(folder, "copy.txt"));
    EXPECT_EQ(test::read_file("\\\\?\\" + folder + "\\copy.txt"), "deep");

    for (const char* name : {"CON", "nul.txt", "trailing.", "a:stream.txt"}) {
        try {
            copy_file_with_times(src, destination_path(folder, name));
            ADD_FAILURE() << name << " was written";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tobelin
