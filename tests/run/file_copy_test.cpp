/*
 * Copies small files with copy_file_with_times to a destination that destination_path makes from a
 * folder and a name, then checks what is on disk. A copy that succeeds must have the source's
 * state, even where an earlier output had the name. A refusal must be a FileError, and the tests
 * then look for damage to the source or stray files. Each test works in a TempDir of its own.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "processing/file_copy.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::TempDir;

TEST(FileCopy, CopiesBytesTimesToTheNanosecondAndPermissionBits)
{
    TempDir dir;
    std::string src = dir / "report.pdf";
    std::string bytes(300000, '\0');
    // 7 is odd, so the bytes run through all 256 values, NUL and line ends included, before they
    // repeat.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    test::write_file(src, bytes);
    test::set_permissions(src, 0751);
    // Comes after the write, which would set the modification time anew.
    test::set_old_times(src);
    test::FileState before = test::file_state(src);

    test::write_file(dir / "old.pdf", "an earlier output");
    copy_file_with_times(src, destination_path(dir.path().string(), "old.pdf"));

    test::FileState copy = test::file_state(dir / "old.pdf");
    EXPECT_EQ(copy, before);
    EXPECT_EQ(test::file_state(src), before) << "the source is only read";
}

TEST(FileCopy, ReplacesAReadOnlyEarlierOutput)
{
    TempDir dir;
    test::write_file(dir / "a.txt", "first");
    test::set_permissions(dir / "a.txt", 0444);
    test::write_file(dir / "b.txt", "second");
    // The first copy hands its mode 0444 to out.txt, so the second meets a read-only file under
    // that name.
    copy_file_with_times(dir / "a.txt", destination_path(dir.path().string(), "out.txt"));
    copy_file_with_times(dir / "b.txt", destination_path(dir.path().string(), "out.txt"));
    EXPECT_EQ(test::read_file(dir / "out.txt"), "second");
}

TEST(FileCopy, FailuresCarryAReadableDescription)
{
    TempDir dir;
    try {
        copy_file_with_times(dir / "missing.txt", destination_path(dir.path().string(), "x.txt"));
        FAIL() << "no exception";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos) << e.what();
        // The system's own reason, in its own words.
        const std::string what = e.what();
        EXPECT_TRUE(what.find("No such file") != std::string::npos ||
                    what.find("cannot find the file") != std::string::npos ||
                    what.find("File not found") != std::string::npos)
            << what;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x.txt"));
}

TEST(FileCopy, NeverWritesOverTheSourceItself)
{
    TempDir dir;
    test::write_file(dir / "a.txt", "precious");
    // Opening this destination for writing in place would empty the source, hence the look at its
    // bytes afterwards.
    EXPECT_THROW(copy_file_with_times(dir / "a.txt", destination_path(dir.path().string(), "a.txt")),
                 FileError);
    EXPECT_EQ(test::read_file(dir / "a.txt"), "precious");
}

TEST(FileCopy, NamesThatWouldLeaveTheOutputFolderAreRefused)
{
    TempDir dir;
    // Trip exists, so Trip/Day-1.txt would be a valid path and a missing folder cannot be the
    // reason for its refusal.
    std::filesystem::create_directories(dir.path() / "out" / "Trip");
    std::string out = dir / "out";
    test::write_file(dir / "src.txt", "data");
    // The length of 7 keeps the NUL inside the last name; without it the string would end after
    // the x and be an ordinary name.
    const std::vector<std::string> names = {"../escape-1.txt", "Trip/Day-1.txt", "", ".", "..",
                                            std::string("x\0y.txt", 7)};
    for (const std::string& name : names) {
        EXPECT_THROW(copy_file_with_times(dir / "src.txt", destination_path(out, name)), FileError)
            << name;
        EXPECT_THROW(write_file_bytes(destination_path(out, name), {"x"}, dir / "src.txt"), FileError)
            << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "escape-1.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out" / "Trip"));
    // The two entries are out and src.txt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

}  // namespace
}  // namespace tobelin
