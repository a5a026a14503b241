/*
 * Checks OutputFile and flush_folder on real temporary folders. The tests compare the folder's
 * whole listing before and after a commit, so a leftover working file fails them as surely as a
 * missing output. They cover a file given up, a replaced file and a commit that cannot succeed.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "processing/files/file_io.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::TempDir;

std::vector<std::string> entries_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder)))
        names.push_back(test::utf8_path(entry.path().filename()));
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, NothingShowsUnderItsNameOrAnyOtherUntilItIsCommitted)
{
    TempDir dir;
    const std::string out = dir / "out";
    std::filesystem::create_directory(std::filesystem::u8path(out));
    const std::string path = out + "/photo.jpg";
    {
        // The block ends without a commit, so the destructor has to remove what was written before
        // the listing that follows.
        OutputFile file(path, false);
        file.write("half a picture", 14);
        // Written, not yet committed: nothing in the folder a user sees.
        for (const std::string& name : entries_in(out))
            EXPECT_TRUE(name.starts_with(".tobelin-")) << name;
        EXPECT_FALSE(anything_exists_at(path));
    }
    // Given up before its commit (a failed write): nothing is left.
    EXPECT_EQ(entries_in(out), std::vector<std::string>{});

    OutputFile file(path, false);
    file.write("whole", 5);
    file.commit();
    // An exact match shows both that the output has appeared and that no working file remains
    // beside it.
    EXPECT_EQ(entries_in(out), std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(test::read_file(path), "whole");
}

TEST(OutputFile, ReplacesAFileOfItsNameInOneStepAndFailsCleanlyOnAFolder)
{
    TempDir dir;
    const std::string out = dir / "out";
    std::filesystem::create_directory(std::filesystem::u8path(out));
    test::write_file(out + "/notes.txt", "the old one");
    {
        OutputFile file(out + "/notes.txt", true);
        file.write("the new one", 11);
        // The old file stays whole under its name until the commit.
        EXPECT_EQ(test::read_file(out + "/notes.txt"), "the old one");
        // The listing after this block must hold one name, so the replacement may not leave the
        // old file under another.
        file.commit();
    }
    EXPECT_EQ(test::read_file(out + "/notes.txt"), "the new one");
    EXPECT_EQ(entries_in(out), std::vector<std::string>{"notes.txt"});

    // A folder holds the name: the commit fails, and the written file goes.
    std::filesystem::create_directory(std::filesystem::u8path(out + "/taken.jpg"));
    {
        OutputFile file(out + "/taken.jpg", false);
        file.write("picture", 7);
        // The throw alone does not prove the clean-up; the listing is read after the block, once
        // the destructor has run.
        EXPECT_THROW(file.commit(), FileError);
    }
    EXPECT_EQ(entries_in(out), (std::vector<std::string>{"notes.txt", "taken.jpg"}));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(out + "/taken.jpg")));
}

TEST(OutputFile, TheFolderIsFlushedOrTheFailureSaid)
{
    TempDir dir;
    EXPECT_NO_THROW(flush_folder(test::utf8_path(dir.path())));
    // This folder was never created, so the flush has nothing to open and must report that instead
    // of returning quietly.
    EXPECT_THROW(flush_folder(dir / "missing"), FileError);
}

}  // namespace
}  // namespace tobelin
