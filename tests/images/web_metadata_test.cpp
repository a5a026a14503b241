/*
 * Checks which metadata survives a rewrite for the web: credits and capture settings stay, while
 * location, serial numbers, maker notes, previews and XMP go. Small builders assemble IPTC
 * datasets, a little-endian TIFF structure and JPEG segments byte by byte, and camera_photo joins
 * them into one JPEG. The first tests pass IPTC blocks straight to iptc_credits, sound ones and
 * broken ones. The large test sends the photo through a rewrite to JPEG, WebP and PNG and compares
 * fields with the source, and the last one asks keeps_metadata_field about single names.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "processing/entry_plan.h"
#include "processing/images/encoding/iptc_credits.h"
#include "processing/images/encoding/web_metadata.h"
#include "processing/output_names.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::TempDir;
using vips::VImage;

// IPTC datasets: 0x1C, record, dataset, a 16-bit length, the value.
std::string dataset(int record, int number, const std::string& value)
{
    // A by-line of "Aiko Tanaka" becomes 1C 02 50 00 0B and then its 11 bytes. Values have to stay
    // below 32768 bytes, because the top bit of the length marks the extended form that is tested
    // separately below.
    return std::string{'\x1C', static_cast<char>(record), static_cast<char>(number),
                       static_cast<char>(value.size() >> 8), static_cast<char>(value.size() & 0xFF)} +
           value;
}

// The one dataset here from record 1; the rest are from record 2. It is kept in front of credits,
// yet without any credit it does not count as one and the result is empty.
const std::string kCharacterSet = dataset(1, 90, "\x1B%G");
const std::string kByLine = dataset(2, 80, "Aiko Tanaka");
const std::string kCredit = dataset(2, 110, "Tanaka Studio");
const std::string kCopyright = dataset(2, 116, "(c) 2026 Aiko Tanaka");
const std::string kCaption = dataset(2, 120, "Our house, from the garden");
const std::string kCity = dataset(2, 90, "Sapporo");

// Another Photoshop resource before the IPTC one, as editors write them.
std::string photoshop_resources(const std::string& iptc)
{
    // The explicit length keeps the zero bytes: 4 for the signature, 2 for the ID, 2 for an empty
    // name, 4 for a size of 2, and 2 of data make 14.
    const std::string other("8BIM\x03\xED\x00\x00\x00\x00\x00\x02\x01\x02", 14);
    // The first 14 bytes of the block stay in front, the other resource follows, and then comes
    // the real IPTC resource. A reader that looks only at the first resource would find no
    // credits.
    return photoshop_iptc_block("").substr(0, 14) + other + photoshop_iptc_block(iptc).substr(14);
}

TEST(IptcCredits, KeepsTheAuthorsCreditsOnly)
{
    const std::string all = kCharacterSet + kByLine + kCaption + kCity + kCredit + kCopyright;
    // The same datasets in the same order with caption and city taken out, so the comparison also
    // fixes the order and the exact bytes of what is kept.
    const std::string credits = kCharacterSet + kByLine + kCredit + kCopyright;
    EXPECT_EQ(iptc_credits(all), credits) << "bare datasets, as in a TIFF";
    EXPECT_EQ(iptc_credits(tiff_iptc_block(all)), credits) << "padded to whole words";
    EXPECT_EQ(iptc_credits(photoshop_resources(all)), credits) << "inside Photoshop's resources";
    EXPECT_EQ(iptc_credits(photoshop_iptc_block(credits)), credits) << "what it writes, it reads";
    EXPECT_EQ(iptc_credits(kCharacterSet + kCaption + kCity), "") << "nothing credits anyone";
}

// A block with broken lengths is given up as a whole, even when a sound by-line comes before or
// after the damage. Once a length is wrong, the start of the next dataset is unknown.
TEST(IptcCredits, ABlockThatDoesNotHoldTogetherGivesNothing)
{
    const std::string all = kByLine + kCaption;
    struct Case { const char* what; std::string block; };
    // In the extended cases, a length with its top bit set gives the number of length bytes that
    // follow: 80 00 says none, and 80 04 says four, which here declare over two billion bytes.
    const Case cases[] = {
        {"a dataset longer than the block", all.substr(0, all.size() - 1)},
        {"a resource longer than the block", photoshop_iptc_block(all).substr(0, 30)},
        {"an extended length of no bytes", std::string("\x1C\x02\x78\x80\x00", 5) + kByLine},
        {"an extended length beyond the block", std::string("\x1C\x02\x78\x80\x04\x7F\xFF\xFF\xFF", 9) + kByLine},
        {"nothing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iptc_credits(c.block), "") << c.what;
    // A long caption in an extended length is passed over, not misread.
    const std::string caption(40000, 'x');
    // 40000 does not fit into the 15 bits of a plain length, so 80 02 announces two length bytes,
    // 9C 40. The by-line after the caption is found only if the reader skips exactly that far.
    const std::string extended = std::string("\x1C\x02\x78\x80\x02", 5) +
                                 std::string{static_cast<char>(caption.size() >> 8),
                                             static_cast<char>(caption.size() & 0xFF)} + caption;
    EXPECT_EQ(iptc_credits(extended + kByLine), kByLine);
}

// A camera's EXIF block, little-endian TIFF as in an APP1 segment: the
// picture's IFD with pointers to the camera's and the GPS IFD, and a second
// IFD with the preview picture.
struct ExifEntry {
    uint16_t tag, type;
    // Counts values, not bytes: a latitude of three rationals has count 3 and 24 bytes of data.
    // For text it includes the closing zero.
    uint32_t count;
    std::string data;  // the value's bytes, unless it points:
    // Below zero means that the entry does not point at an IFD. When both pointers are set,
    // tiff_of takes this one.
    int ifd = -1;      // at this IFD
    int tail = -1;     // at this many bytes into what follows the IFDs
};
enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7 };

// Lowest byte first, cut to the given number of bytes: le(400, 2) is 90 01.
std::string le(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

ExifEntry ascii(uint16_t tag, const std::string& text)
{
    // The closing zero is part of the value, so "N" takes 2 bytes and fits inside its entry, while
    // "TC-1" takes 5 and has to be stored outside it.
    return {tag, kAscii, static_cast<uint32_t>(text.size() + 1), text + '\0'};
}

ExifEntry rational(uint16_t tag, uint32_t numerator, uint32_t denominator)
{
    return {tag, kRational, 1, le(numerator, 4) + le(denominator, 4)};
}

// Lays the IFDs out one after another, each followed by its values, and
// then `tail`.
std::string tiff_of(const std::vector<std::vector<ExifEntry>>& ifds, const std::string& tail,
                    const std::vector<bool>& chained)
{
    // The first pass only measures. Pointers may lead forward to later IFDs or to the tail, so all
    // starting offsets must be known before any entry is written. Offsets count from the "II"
    // header, which is 8 bytes long.
    std::vector<uint32_t> starts;
    uint32_t at = 8;
    for (const auto& ifd : ifds) {
        starts.push_back(at);
        // An IFD is a 2-byte count, 12 bytes an entry and a 4-byte link. The camera's first IFD
        // has 9 entries and takes 114 bytes, so its values begin at 8 + 114 = 122.
        at += 2 + 12 * static_cast<uint32_t>(ifd.size()) + 4;
        // This sum must match what the second pass writes, or every later offset is wrong. Values
        // of up to 4 bytes sit in the entry and add nothing; longer ones are padded to an even
        // length. Pointer entries leave data empty and so count as nothing here.
        for (const ExifEntry& e : ifd)
            if (e.data.size() > 4)
                at += static_cast<uint32_t>(e.data.size() + e.data.size() % 2);
    }
    const uint32_t tail_start = at;
    std::string out = "II" + le(42, 2) + le(8, 4);
    for (size_t i = 0; i < ifds.size(); ++i) {
        std::string values;
        uint32_t values_at = starts[i] + 2 + 12 * static_cast<uint32_t>(ifds[i].size()) + 4;
        out += le(static_cast<uint32_t>(ifds[i].size()), 2);
        for (const ExifEntry& e : ifds[i]) {
            // A pointer's data is replaced by a 4-byte offset, which fits inside the entry, just
            // as the first pass assumed.
            std::string data = e.data;
            if (e.ifd >= 0)
                data = le(starts[static_cast<size_t>(e.ifd)], 4);
            else if (e.tail >= 0)
                data = le(tail_start + static_cast<uint32_t>(e.tail), 4);
            out += le(e.tag, 2) + le(e.type, 2) + le(e.count, 4);
            if (data.size() <= 4) {
                out += data + std::string(4 - data.size(), '\0');
            } else {
                // The entry holds the offset, and the bytes are collected for after the link. In
                // the first IFD "Test Camera Co." with its zero fills 16 bytes at 122, so "TC-1"
                // goes to 138, is padded from 5 bytes to 6, and the next value starts at 144.
                out += le(values_at + static_cast<uint32_t>(values.size()), 4);
                values += data + std::string(data.size() % 2, '\0');
            }
        }
        // Links to the next IFD only where `chained` says so; 0 ends the chain. The last IFD never
        // links on, and its flag is not read.
        out += le(i + 1 < ifds.size() && chained[i] ? starts[i + 1] : 0, 4);
        out += values;
    }
    return out + tail;
}

std::string segment(unsigned char marker, const std::string& payload)
{
    // A JPEG segment's length includes its own two bytes but not the marker. With 16 bits for it,
    // a payload may have at most 65533 bytes, so the EXIF block with maker note and preview has to
    // stay below that.
    const size_t length = payload.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} + payload;
}

const std::string kMakerNote = "Nikon\0\2\x10\0\0" + std::string(20000, '\x5A');

// A photo as a camera and an editor leave it: EXIF with maker notes, a
// preview, serial numbers, the owner's name, a unique ID and a GPS
// position; IPTC with credits, a caption and a city; XMP; a colour profile.
std::string camera_photo(const VImage& picture)
{
    const std::string preview = test::encode_picture(test::make_picture(160, 120), ".jpg");
    // Positions in this list are what the pointers name: 0 is the picture, 1 the preview, 2 the
    // camera's settings and 3 the GPS position. A new IFD placed in between would shift them, and
    // the chain flags below as well.
    const std::vector<std::vector<ExifEntry>> ifds = {
        {ascii(0x010F, "Test Camera Co."), ascii(0x0110, "TC-1"), {0x0112, kShort, 1, le(6, 2)},
         ascii(0x0131, "Editor 5.0"), ascii(0x0132, "2026:05:02 09:00:00"), ascii(0x013B, "Aiko Tanaka"),
         ascii(0x8298, "(c) 2026 Aiko Tanaka"), {0x8769, kLong, 1, "", 2}, {0x8825, kLong, 1, "", 3}},
        {{0x0103, kShort, 1, le(6, 2)}, {0x0201, kLong, 1, "", -1, 0},
         {0x0202, kLong, 1, le(static_cast<uint32_t>(preview.size()), 4)}},
        {rational(0x829A, 1, 250), rational(0x829D, 28, 10), {0x8827, kShort, 1, le(400, 2)},
         ascii(0x9003, "2026:05:01 10:00:00"), rational(0x920A, 35, 1),
         {0x927C, kUndefined, static_cast<uint32_t>(kMakerNote.size()), kMakerNote},
         ascii(0xA420, "0123456789abcdef0123456789abcdef"), ascii(0xA430, "Aiko Tanaka"),
         ascii(0xA431, "SN-123456789"), ascii(0xA434, "Test 35mm F2.8"), ascii(0xA435, "LSN-987")},
        {ascii(0x0001, "N"), {0x0002, kRational, 3, le(43, 4) + le(1, 4) + le(3, 4) + le(1, 4) + le(0, 4) + le(1, 4)},
         ascii(0x0003, "E"), {0x0004, kRational, 3, le(141, 4) + le(1, 4) + le(21, 4) + le(1, 4) + le(0, 4) + le(1, 4)}},
    };
    // The six-byte prefix is put on after tiff_of has run, since offsets count from the TIFF
    // header behind it. Only the first flag is true: the preview follows the picture's IFD by its
    // link, the other two are reached through pointers.
    const std::string exif = std::string("Exif\0\0", 6) + tiff_of(ifds, preview, {true, false, false, false});
    const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf="
                            "'http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>";
    const std::string iptc = photoshop_resources(kCharacterSet + kByLine + kCaption + kCity + kCredit + kCopyright);
    const std::string body = test::encode_picture(picture, ".jpg");
    // The segments go in right behind the two-byte start marker, ahead of everything the encoder
    // wrote, which includes the colour profile.
    return body.substr(0, 2) + segment(0xE1, exif) + segment(0xE1, xmp) + segment(0xED, iptc) + body.substr(2);
}

std::string field_text(const VImage& image, const char* field)
{
    // Gives a missing field a text of its own, so that the comparison fails with a readable
    // message; get_string would throw on it and end the test.
    return image.get_typeof(field) != 0 ? image.get_string(field) : "(absent)";
}

TEST(WebMetadata, OutputsKeepTheCreditsAndCaptureTagsAndDropTheCamerasBaggage)
{
    TempDir dir;
    // The transform attaches libvips's own sRGB profile to the picture.
    const VImage picture = test::make_picture(320, 240)
                               .icc_transform("srgb", VImage::option()->set("input_profile", "srgb"))
                               .cast(VIPS_FORMAT_UCHAR);
    const std::string photo = camera_photo(picture);
    test::write_file(dir / "photo.jpg", photo);
    const VImage source = test::load_picture(dir / "photo.jpg");
    // Everything that has to disappear must first be present in the source as libvips reads it. A
    // mistake in the hand-built EXIF would otherwise make the checks for its absence pass
    // unnoticed.
    for (const char* field : {"exif-ifd2-MakerNote", "exif-ifd2-BodySerialNumber", "exif-ifd2-LensSerialNumber",
                              "exif-ifd2-CameraOwnerName", "exif-ifd2-ImageUniqueID", "exif-ifd3-GPSLatitude",
                              "jpeg-thumbnail-data", "xmp-data", "iptc-data", "icc-profile-data"})
        ASSERT_NE(source.get_typeof(field), 0u) << "the fixture must carry " << field;
    size_t source_exif = 0;
    source.get_blob(VIPS_META_EXIF_NAME, &source_exif);
    // The maker note alone has 20000 bytes, so this shows that it is in the raw block too. The
    // outputs may then have at most 1024 bytes of EXIF.
    ASSERT_GT(source_exif, 20000u);
    const std::vector<const char*> kept = {
        "exif-ifd0-Make", "exif-ifd0-Model", "exif-ifd0-Artist", "exif-ifd0-Copyright",
        "exif-ifd2-DateTimeOriginal", "exif-ifd2-ExposureTime", "exif-ifd2-FNumber",
        "exif-ifd2-ISOSpeedRatings", "exif-ifd2-FocalLength", "exif-ifd2-LensModel"};

    struct Output { const char* name; const char* ext; bool webp; bool iptc; };
    // PNG and WebP have no place for IPTC, and libvips writes no EXIF to a TIFF.
    for (const Output& o : {Output{"out.jpg", ".jpg", false, true}, Output{"out.webp", ".webp", true, false},
                            Output{"out.png", ".png", false, false}}) {
        // The PNG round stores the same JPEG bytes as photo.png, so the source's name asks for the
        // output's format. The WebP round keeps .jpg and gets its format through the flag.
        const std::string src = dir / (std::string("photo") + (o.webp ? ".jpg" : o.ext));
        test::write_file(src, photo);
        test::write_like_a_run(src, dir.path().string(), o.name, 200, 80, o.webp);
        const VImage out = test::load_picture(dir / o.name);
        for (const char* field : kept)
            EXPECT_EQ(field_text(out, field), field_text(source, field)) << o.name;
        EXPECT_EQ(out.get_int(VIPS_META_ORIENTATION), 6) << o.name;
        size_t icc = 0, source_icc = 0;
        out.get_blob(VIPS_META_ICC_NAME, &icc);
        source.get_blob(VIPS_META_ICC_NAME, &source_icc);
        EXPECT_EQ(icc, source_icc) << o.name;
        gchar** fields = vips_image_get_fields(out.get_image());
        for (gchar** f = fields; *f; ++f) {
            const std::string_view field(*f);
            // Of the EXIF groups only the picture's and the camera's may appear. This shuts out
            // the preview, the GPS position and any further group without naming their tags.
            EXPECT_TRUE(!field.starts_with("exif-ifd") || field.starts_with("exif-ifd0-") ||
                        field.starts_with("exif-ifd2-")) << o.name << ": " << field;
            for (std::string_view gone : {"MakerNote", "SerialNumber", "OwnerName", "UniqueID", "Software",
                                          "exif-ifd0-DateTime ", "thumbnail", "xmp"})
                EXPECT_EQ(field.find(gone), std::string_view::npos) << o.name << ": " << field;
        }
        g_strfreev(fields);
        size_t exif = 0;
        out.get_blob(VIPS_META_EXIF_NAME, &exif);
        EXPECT_LE(exif, 1024u) << o.name;
        if (o.iptc) {
            size_t length = 0;
            const void* data = out.get_blob(VIPS_META_IPTC_NAME, &length);
            EXPECT_EQ(iptc_credits(std::string(static_cast<const char*>(data), length)),
                      kCharacterSet + kByLine + kCredit + kCopyright) << o.name;
            // Searches the raw block, because iptc_credits drops the city itself and would hide a
            // city that had been written to the file.
            EXPECT_EQ(std::string(static_cast<const char*>(data), length).find("Sapporo"), std::string::npos);
        } else {
            EXPECT_EQ(out.get_typeof(VIPS_META_IPTC_NAME), 0u) << o.name;
        }
    }
}

TEST(WebMetadata, EachFieldIsKeptOrDroppedByItsKind)
{
    // The names are tested without any picture. The two PNG comments carry different numbers, 0
    // and 3, so the decision has to rest on the keyword and not on its position.
    for (const char* kept : {"exif-ifd0-Orientation", "exif-ifd0-Artist", "exif-ifd0-Copyright",
                             "exif-ifd0-Make", "exif-ifd0-Model", "exif-ifd2-DateTimeOriginal",
                             "exif-ifd2-LensModel", "exif-ifd2-ExposureTime", "exif-ifd2-FNumber",
                             "exif-ifd2-ISOSpeedRatings", "exif-ifd2-FocalLength", "icc-profile-data",
                             "orientation", "exif-data", "png-comment-0-Author", "png-comment-3-Copyright"})
        EXPECT_TRUE(keeps_metadata_field(kept)) << kept;
    // Belonging to a kept group is not enough: Software and DateTime in ifd0 go although Make and
    // Model there stay. "AuthorX" shows that a PNG keyword must match as a whole and not just by
    // its beginning.
    for (const char* dropped : {"exif-ifd2-MakerNote", "exif-ifd2-BodySerialNumber",
                                "exif-ifd2-LensSerialNumber", "exif-ifd2-CameraOwnerName",
                                "exif-ifd2-ImageUniqueID", "exif-ifd3-GPSLatitude", "exif-ifd1-Compression",
                                "exif-ifd0-Software", "exif-ifd0-DateTime", "exif-ifd2-UserComment",
                                "exif-ifd4-InteroperabilityIndex", "jpeg-thumbnail-data", "xmp-data",
                                "photoshop-data", "gif-comment", "png-comment-0-Software",
                                "png-comment-1-Comment", "png-comment-2-AuthorX"})
        EXPECT_FALSE(keeps_metadata_field(dropped)) << dropped;
}

}  // namespace
}  // namespace tobelin
