#include <gtest/gtest.h>

#include "processing/images/loading/damage_text.h"

namespace tobelin {
namespace {

TEST(DamageLine, NamesTheFormatInPlaceOfLibvipsNameForItsLoader)
{
    struct Case { ImageFormat format; const char* words; const char* line; };
    const Case cases[] = {
        {ImageFormat::tiff, "tiff2vips: Read error at scanline 640; got 1 bytes, expected 2\ntiff2vips: read error\n",
         "TIFF: Read error at scanline 640; got 1 bytes, expected 2"},
        {ImageFormat::gif, "gifload_source: Invalid frame data", "GIF: Invalid frame data"},
        {ImageFormat::jpeg, "VipsJpeg: Corrupt JPEG data: premature end of data segment",
         "JPEG: Corrupt JPEG data: premature end of data segment"},
        // A decoder's own words may start with a chunk's name, which stays.
        {ImageFormat::png, "iCCP: too short", "PNG: iCCP: too short"},
        // An encoder's complaint is not the source format's.
        {ImageFormat::jpeg, "webpsave: image too large", "webpsave: image too large"},
        {ImageFormat::webp, "\n", "WebP: the decoder failed without a reason"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(damage_line(c.format, c.words), c.line) << c.words;
}

TEST(TellingWords, PreferTheErrorWithTheDecodersWordsOverWritingAndCounts)
{
    const std::vector<std::string> none;
    // libvips's error, with the decoder's report that says more.
    EXPECT_EQ(telling_words({"IDAT: incorrect data check"}, "vipspng: libpng read error\nwebpsave: unable to write\n", none),
              "vipspng: libpng read error (IDAT: incorrect data check)");
    // Writing failed only because the decoder's input did.
    EXPECT_EQ(telling_words({"read gave 1 warnings", "VipsJpeg: Corrupt JPEG data: bad Huffman code"},
                            "jpegsave_target: unable to write to target", none),
              "VipsJpeg: Corrupt JPEG data: bad Huffman code");
    // No error: the report that names its fault, else the count.
    EXPECT_EQ(telling_words({"read gave 2 warnings"}, "", none), "read gave 2 warnings");
    EXPECT_EQ(telling_words(none, "", {"ASCII value for tag \"DateTime\" does not end in null byte"}),
              "ASCII value for tag \"DateTime\" does not end in null byte");
    EXPECT_EQ(telling_words(none, "", none), "");
}

}  // namespace
}  // namespace tobelin
