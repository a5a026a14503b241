/*
 * Checks how output file names are made from source paths. A plan first settles the extension,
 * then the name is built either from the source's own stem or from a base name and a running
 * number. The tables pair each input with the names expected with and without WebP conversion, and
 * a counter passed by reference shows which way of naming uses up numbers. The remaining tables
 * cover the text helpers that naming rests on: trimming, splitting at the dot, recognising images
 * and classifying white space.
 */
#include <gtest/gtest.h>

#include "processing/entry_plan.h"
#include "processing/files/path_text.h"
#include "processing/output_names.h"
#include "processing/unicode_text.h"

namespace tobelin {
namespace {

// Names an entry the way the run does: its plan gives the extension when
// the run starts, the name follows at the entry's turn.
struct Named {
    std::string new_filename;
    std::string target_ext;
};
// Hands the caller's counter on by reference, so a test can see whether a name took a number. The
// planned extension is returned beside the name because the name alone does not show where its
// stem ends, as with ".jpg".
Named name_of(const std::string& src_path, std::string_view custom_base_name, bool convert_to_webp,
              int& count)
{
    const EntryPlan plan = plan_entry(src_path, {std::nullopt, 90, convert_to_webp});
    return {output_file_name(src_path, plan.target_ext, custom_base_name, count), plan.target_ext};
}

struct AutoCase {
    const char* src_path;
    const char* off;  // name with the WebP choice off
    const char* on;   // name with the WebP choice on
};

TEST(AutomaticNaming, GivesTheNamesOfTheExamples)
{
    const AutoCase cases[] = {
        {"C:/pics/My Trip.JPG", "my-trip.jpg", "my-trip.webp"},
        {"/home/u/IMG 0001 (2).PNG", "img-0001-(2).png", "img-0001-(2).webp"},
        {"Report Final.PDF", "report-final.pdf", "report-final.pdf"},
        {"scan.tif", "scan.tif", "scan.tif"},
        {"notes", "notes", "notes"},
        {".bashrc", ".bashrc", ".bashrc"},
        {"archive.tar.GZ", "archive.tar.gz", "archive.tar.gz"},
        {"photo .jpg", "photo-.jpg", "photo-.webp"},
        {"a  b.TXT", "a--b.txt", "a--b.txt"},
        {"ＦＩＬＥ\u3000Ａ.JPG", "ｆｉｌｅ\u3000ａ.jpg", "ｆｉｌｅ\u3000ａ.webp"},
        {"ΟΔΟΣ.png", "οδος.png", "οδος.webp"},
        {"İSTANBUL.jpg", "i\u0307stanbul.jpg", "i\u0307stanbul.webp"},
        {".jpg", ".jpg", ".jpg.webp"},
        {"a.", "a.", "a."},
        {"..a.b", "..a.b", "..a.b"},
        {"x..JPG", "x..jpg", "x..webp"},
        {" lead.gif", "-lead.gif", "-lead.webp"},
        {"photo.jpg.txt", "photo.jpg.txt", "photo.jpg.txt"},
        {"/x/\U0001F600 Smile.webp", "\U0001F600-smile.webp", "\U0001F600-smile.webp"},
        {"/x/tab\there.png", "tab\there.png", "tab\there.webp"},
    };
    for (const auto& c : cases) {
        int count = 1;
        EXPECT_EQ(name_of(c.src_path, "", false, count).new_filename, c.off) << c.src_path;
        EXPECT_EQ(name_of(c.src_path, "", true, count).new_filename, c.on) << c.src_path;
        EXPECT_EQ(count, 1) << "automatic naming must not advance the counter";
    }
}

TEST(AutomaticNaming, FollowsThePathRulesOfThisPlatform)
{
    // A backslash and a colon belong to a name on POSIX systems; on Windows
    // the backslash separates and "C:" is a drive.
    struct Case { PathStyle style; const char* src_path; const char* off; const char* on; };
    const Case cases[] = {
        {PathStyle::posix, "/pics/C:\\Back Slash.Jpeg", "c:\\back-slash.jpeg", "c:\\back-slash.webp"},
        {PathStyle::posix, "C:Drive.BMP", "c:drive.bmp", "c:drive.webp"},
        {PathStyle::windows, "/pics/C:\\Back Slash.Jpeg", "back-slash.jpeg", "back-slash.webp"},
        {PathStyle::windows, "C:Drive.BMP", "drive.bmp", "drive.webp"},
        {PathStyle::windows, "Z:\\photos\\写真 ONE.JPG", "写真-one.jpg", "写真-one.webp"},
        {PathStyle::windows, "D:relative\\Sub Dir\\IMG 1.Png", "img-1.png", "img-1.webp"},
        {PathStyle::windows, "\\\\server\\share\\Ünïcode Name.TIFF", "ünïcode-name.tiff", "ünïcode-name.webp"},
    };
    // Guards against a test that passes because no case matched the platform. POSIX has two rows
    // and Windows five, so two is the least that must have run.
    int checked = 0;
    for (const auto& c : cases) {
        if (c.style != kPlatformPathStyle)
            continue;
        ++checked;
        int count = 1;
        EXPECT_EQ(name_of(c.src_path, "", false, count).new_filename, c.off) << c.src_path;
        EXPECT_EQ(name_of(c.src_path, "", true, count).new_filename, c.on) << c.src_path;
    }
    EXPECT_GE(checked, 2);
}

// ".jpg" is all stem, so it has no extension to keep, yet it still counts as an image and gains
// ".webp" on conversion. "a." keeps its bare dot as the extension.
TEST(AutomaticNaming, TargetExtensionOfALoneSuffixIsEmpty)
{
    int count = 1;
    EXPECT_EQ(name_of("/p/.jpg", "", false, count).target_ext, "");
    EXPECT_EQ(name_of("/p/.jpg", "", true, count).target_ext, ".webp");
    EXPECT_EQ(name_of("/p/a.", "", false, count).target_ext, ".");
}

TEST(NumberedNaming, NumbersWrittenFilesWithoutGapsOrPadding)
{
    // The outer spaces go and the inner ones become hyphens. Capitals stay, unlike in automatic
    // naming, where the stem is lower-cased.
    std::string base = normalize_base_name("  Summer Trip 2024 ");
    ASSERT_EQ(base, "Summer-Trip-2024");
    // The run names only the files that still exist: the vanished third
    // entry is never named and takes no number.
    const char* named[] = {"IMG_1.JPG", "notes.TXT", "b.png"};
    const char* off[] = {"Summer-Trip-2024-1.jpg", "Summer-Trip-2024-2.txt", "Summer-Trip-2024-3.png"};
    const char* on[] = {"Summer-Trip-2024-1.webp", "Summer-Trip-2024-2.txt", "Summer-Trip-2024-3.webp"};
    // Each mode needs its own counter. With a shared one the two calls in a round would take 1 and
    // 2, and neither list would be free of gaps.
    int count_off = 1;
    int count_on = 1;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(name_of(named[i], base, false, count_off).new_filename, off[i]);
        EXPECT_EQ(name_of(named[i], base, true, count_on).new_filename, on[i]);
    }
    EXPECT_EQ(count_off, 4);

    // The number is whatever the counter holds, and the counter is left at the next free one: 10
    // is used and 11 remains.
    int count = 10;
    EXPECT_EQ(name_of("x.jpg", base, false, count).new_filename, "Summer-Trip-2024-10.jpg");
    EXPECT_EQ(count, 11);
    count = 1;
    EXPECT_EQ(name_of("archive.tar.GZ", base, false, count).new_filename, "Summer-Trip-2024-1.gz");
    count = 1;
    EXPECT_EQ(name_of("notes", base, false, count).new_filename, "Summer-Trip-2024-1");
    // A slash in the base name is passed through unchanged, so the result names a file in a
    // subfolder.
    count = 1;
    EXPECT_EQ(name_of("a.jpg", "Trip/Day", false, count).new_filename, "Trip/Day-1.jpg");
}

TEST(BaseName, TrimsWhiteSpaceAndHyphenatesInnerSpacesOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {" \u3000 \t", ""},
        {"\u3000夏 休み\u3000", "夏-休み"},
        {"夏\u3000休み", "夏\u3000休み"},
        {"a\u00A0b c", "a\u00A0b-c"},
        {"\u200Bzero\uFEFF", "\u200Bzero\uFEFF"},
        {"\u0085\u2028x\u205F\u202F", "x"},
        {"Mixed Case: OK?", "Mixed-Case:-OK?"},
    };
    for (const auto& [field, base] : cases)
        EXPECT_EQ(normalize_base_name(field), base) << field;
}

// Stem and extension joined give the name back in every row. In "..a.b" the last dot has a letter
// before it, so the split is "..a" and ".b"; in "....jpg" only dots precede it, so the whole name
// is stem.
TEST(StemAndExtension, SplitsAtTheLastDotUnlessOnlyDotsPrecedeIt)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"My Trip.JPG", "My Trip", ".JPG"},   {"photo.backup.jpg", "photo.backup", ".jpg"},
        {"archive.tar.GZ", "archive.tar", ".GZ"}, {"README", "README", ""},
        {".bashrc", ".bashrc", ""},           {"..x", "..x", ""},
        {"....jpg", "....jpg", ""},           {"..a.b", "..a", ".b"},
        {"a.", "a", "."},                     {"x..jpg", "x.", ".jpg"},
        {"", "", ""},                         {".", ".", ""},
    };
    for (const auto& [name, stem, ext] : cases) {
        StemAndExtension parts = split_file_name(name);
        EXPECT_EQ(parts.stem, stem) << name;
        EXPECT_EQ(parts.extension, ext) << name;
    }
}

// The test is on the end of the text, not on a split extension, which is why ".jpg" counts. The
// dot is part of the match, so "jpg" alone does not, and ".tiff" is known while ".tif" is not.
TEST(ImageTest, LooksAtTheLowerCasedEndOfThePathOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"a.jpg", true},  {"A.JPEG", true},  {"x.Png", true},  {"b.BMP", true},
        {"c.webp", true}, {"d.TIFF", true},  {"e.gif", true},  {".jpg", true},
        {"scan.tif", false}, {"p.jpe", false}, {"p.jfif", false}, {"photo.jpg.txt", false},
        {"jpg", false},   {"dir.jpg/file", false}, {"", false},
    };
    for (const auto& [path, image] : cases)
        EXPECT_EQ(is_image_file(path), image) << path;
}

TEST(UnicodeText, WhiteSpaceIsExactlyTheTwentyNineCharacters)
{
    // The total alone would not notice one character swapped for another, so three near misses are
    // also checked by name.
    int count = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        count += is_white_space(c);
    EXPECT_EQ(count, 29);
    EXPECT_FALSE(is_white_space(0x200B));
    EXPECT_FALSE(is_white_space(0xFEFF));
    EXPECT_FALSE(is_white_space(0x180E));
}

}  // namespace
}  // namespace tobelin
