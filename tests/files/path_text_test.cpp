/*
 * Checks how paths are split and joined and which names are accepted, with Windows and POSIX rules
 * both exercised on any platform by passing the style explicitly. Tables of cases drive the loops,
 * and each failure message carries the input that caused it. A few checks leave the style out, so
 * their expected values either follow kPlatformPathStyle or hold under both styles.
 */
#include <gtest/gtest.h>

#include "processing/files/path_text.h"
#include "processing/output_names.h"

namespace tobelin {
namespace {

TEST(PathText, FileNameAndFolderPartByTheRulesOfEachPlatform)
{
    const auto posix = PathStyle::posix;
    const auto windows = PathStyle::windows;
    struct Case { const char* path; PathStyle style; const char* name; const char* folder; };
    // The folder loses its whole run of trailing separators, so "/pics//a.jpg" gives "/pics",
    // unless nothing else would remain: "//a.jpg" keeps "//". Under Windows rules a drive's colon
    // also ends the folder part, yet "C:a.jpg" reports an empty folder, while "C:/a.jpg" keeps
    // "C:/" with its slash.
    const Case cases[] = {
        {"/pics/a.jpg", posix, "a.jpg", "/pics"},
        {"/a.jpg", posix, "a.jpg", "/"},
        {"a.jpg", posix, "a.jpg", ""},
        {"/pics//a.jpg", posix, "a.jpg", "/pics"},
        {"//a.jpg", posix, "a.jpg", "//"},
        {"/photos/a\\b.txt", posix, "a\\b.txt", "/photos"},
        {"C:/pics/a.jpg", posix, "a.jpg", "C:/pics"},
        {"C:foo.jpg", posix, "C:foo.jpg", ""},
        {"C:\\pics\\a.jpg", posix, "C:\\pics\\a.jpg", ""},
        {"rel/dir\\a b.jpg", posix, "dir\\a b.jpg", "rel"},
        {"C:/pics/a.jpg", windows, "a.jpg", "C:/pics"},
        {"C:/a.jpg", windows, "a.jpg", "C:/"},
        {"/pics/a.jpg", windows, "a.jpg", "/pics"},
        {"/a.jpg", windows, "a.jpg", "/"},
        {"a.jpg", windows, "a.jpg", ""},
        {"C:\\pics\\sub\\a.jpg", windows, "a.jpg", "C:\\pics\\sub"},
        {"/pics//a.jpg", windows, "a.jpg", "/pics"},
        {"C:a.jpg", windows, "a.jpg", ""},
        {"C:foo.jpg", windows, "foo.jpg", ""},
        {"/photos/a\\b.txt", windows, "b.txt", "/photos/a"},
        {"rel/dir\\a b.jpg", windows, "a b.jpg", "rel/dir"},
    };
    for (const auto& c : cases) {
        const char* style = c.style == posix ? " (posix)" : " (windows)";
        EXPECT_EQ(file_name_of(c.path, c.style), c.name) << c.path << style;
        EXPECT_EQ(folder_part_of(c.path, c.style), c.folder) << c.path << style;
    }
    EXPECT_EQ(file_name_of("/photos/a\\b.txt"), kPlatformPathStyle == posix ? "a\\b.txt" : "b.txt")
        << "this platform's rules by default";

    struct Join { const char* folder; PathStyle style; const char* joined; };
    // A separator is added only where the folder doesn't already end in one. Windows counts both
    // slashes, so "C:/" gives "C:/P"; POSIX takes the backslash as an ordinary character, so "C:\"
    // gives "C:\/P". An empty folder adds none, as "/P" would point at the root.
    const Join joins[] = {
        {"/pics", posix, "/pics/P"},        {"/", posix, "/P"},
        {"", posix, "P"},                   {"C:\\", posix, "C:\\/P"},
        {"C:/pics", windows, "C:/pics\\P"}, {"C:/", windows, "C:/P"},
        {"C:\\", windows, "C:\\P"},         {"", windows, "P"},
    };
    for (const auto& j : joins)
        EXPECT_EQ(join_path(j.folder, "P", j.style), j.joined) << j.folder;
    EXPECT_EQ(destination_path("/out", "a.jpg").text(), kPlatformPathStyle == posix ? "/out/a.jpg" : "/out\\a.jpg");

    struct Name { const char* name; bool posix_inside; bool windows_inside; };
    // "console.txt" and "com10.png" must pass on Windows: a check that matched device names by
    // prefix alone would refuse them.
    const Name names[] = {
        {"a.jpg", true, true},    {"a\\b.jpg", true, false}, {"C:a.jpg", true, false},
        {"a:b.jpg", true, false}, {"a/b.jpg", false, false},  {"", false, false},
        {".", false, false},      {"..", false, false},       {"..\\x.jpg", true, false},
        // Names that Windows would read otherwise: a stream of file "ab", a
        // device, a name with its trailing dot or space dropped.
        {"ab:c.jpg", true, false}, {"CON", true, false},      {"con.txt", true, false},
        {"Nul .jpg", true, false}, {"com1.png", true, false}, {"LPT9", true, false},
        {"a.", true, false},       {"a ", true, false},       {"...", true, false},
        {"a?b", true, false},      {"a\tb", true, false},    {"console.txt", true, true},
        {"com10.png", true, true}, {".hidden", true, true},   {"写真-one.jpg", true, true},
    };
    for (const auto& n : names) {
        EXPECT_EQ(is_name_inside_folder(n.name, posix), n.posix_inside) << n.name;
        EXPECT_EQ(is_name_inside_folder(n.name, windows), n.windows_inside) << n.name;
    }
    // The length of 3 is needed: built from the bare literal, the string would end at the NUL and
    // hold just "a".
    EXPECT_FALSE(is_name_inside_folder(std::string("a\0b", 3))) << "NUL ends the text the system sees";
}


}  // namespace
}  // namespace tobelin
