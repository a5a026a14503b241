// Each image job, in a process of its own, holds at its peak no more than
// it reserved from the memory budget, plus what the program itself holds;
// a list of large images stays within the budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "processing/image_workers.h"
#include "processing/images/loading/image_loading.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

namespace fs = std::filesystem;
using vips::VImage;

constexpr uint64_t kMiB = 1 << 20;
// What the program holds beside its jobs: its code and libvips's, their
// heaps and the threads' stacks; measured at 11 MiB, and up to 35 more
// for rows that the estimates allow for but a job does not always take.
constexpr uint64_t kProgramMargin = 48 * kMiB;

void put_u16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}

void put_u32(std::string& out, uint32_t v)
{
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

uint32_t u32_at(const std::string& bytes, size_t at)
{
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// An LZW TIFF whose header declares width x height in strips of 128 rows,
// the directory first, cut after `keep` bytes: the strips after the cut
// are missing, one is cut short. Its strips are libvips's own, of black.
std::string cut_tiff(uint32_t width, uint32_t height, size_t keep)
{
    const VImage black = VImage::black(static_cast<int>(width), 128, VImage::option()->set("bands", 3));
    void* buffer = nullptr;
    size_t length = 0;
    if (vips_tiffsave_buffer(black.get_image(), &buffer, &length, "compression",
                             VIPS_FOREIGN_TIFF_COMPRESSION_LZW, nullptr) != 0)
        throw vips::VError();
    const std::string small(static_cast<const char*>(buffer), length);
    g_free(buffer);
    // The one strip of that file, found through its directory.
    const size_t directory = u32_at(small, 4);
    const size_t entries = static_cast<uint8_t>(small[directory]) | static_cast<uint8_t>(small[directory + 1]) << 8;
    std::map<int, uint32_t> value;
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = directory + 2 + 12 * i;
        value[static_cast<uint8_t>(small[at]) | static_cast<uint8_t>(small[at + 1]) << 8] = u32_at(small, at + 8);
    }
    const std::string strip = small.substr(value.at(273), value.at(279));

    const uint32_t strips = (height + 127) / 128;
    const uint32_t bits_at = 8 + 2 + 12 * 10 + 4;
    const uint32_t offsets_at = bits_at + 6;
    const uint32_t counts_at = offsets_at + 4 * strips;
    const uint32_t data_at = counts_at + 4 * strips;
    std::string tiff = "II*";
    tiff += '\0';
    put_u32(tiff, 8);
    put_u16(tiff, 10);
    const auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t v) {
        put_u16(tiff, tag), put_u16(tiff, type), put_u32(tiff, count), put_u32(tiff, v);
    };
    entry(256, 4, 1, width), entry(257, 4, 1, height), entry(258, 3, 3, bits_at);
    entry(259, 3, 1, 5), entry(262, 3, 1, 2), entry(273, 4, strips, offsets_at);
    entry(277, 3, 1, 3), entry(278, 4, 1, 128), entry(279, 4, strips, counts_at), entry(284, 3, 1, 1);
    put_u32(tiff, 0);
    put_u16(tiff, 8), put_u16(tiff, 8), put_u16(tiff, 8);
    for (uint32_t i = 0; i < strips; ++i)
        put_u32(tiff, data_at + i * static_cast<uint32_t>(strip.size()));
    for (uint32_t i = 0; i < strips; ++i)
        put_u32(tiff, static_cast<uint32_t>(strip.size()));
    while (tiff.size() < keep)
        tiff += strip;
    return tiff.substr(0, keep);
}

// An RLE8 BMP of width x height whose data ends the picture at once.
std::string empty_rle_bmp(uint32_t width, uint32_t height)
{
    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette += std::string(3, static_cast<char>(i)) + '\0';
    const std::string data = std::string("\0\1", 2);
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size());
    std::string bmp = "BM";
    put_u32(bmp, offset + static_cast<uint32_t>(data.size())), put_u32(bmp, 0), put_u32(bmp, offset);
    put_u32(bmp, 40), put_u32(bmp, width), put_u32(bmp, height);
    put_u16(bmp, 1), put_u16(bmp, 8), put_u32(bmp, 1), put_u32(bmp, static_cast<uint32_t>(data.size()));
    put_u32(bmp, 2835), put_u32(bmp, 2835), put_u32(bmp, 256), put_u32(bmp, 0);
    return bmp + palette + data;
}

std::string saved(const VImage& picture, const std::string& suffix, vips::VOption* options = nullptr)
{
    void* buffer = nullptr;
    size_t length = 0;
    VImage(picture).write_to_buffer(suffix.c_str(), &buffer, &length, options);
    std::string bytes(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return bytes;
}

struct Measured {
    uint64_t estimate = 0, peak = 0, output = 0;
};

Measured measure(const std::string& file, const std::string& extension, const std::string& width)
{
    std::istringstream words(test::output_of(JOB_MEMORY " '" + file + "' " + extension + " " + width));
    std::map<std::string, uint64_t> value;
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        value[word.substr(0, equals)] = std::stoull(word.substr(equals + 1));
    }
    return {value["estimate"], value["peak"], value["output"]};
}

// Pictures of 24 MP (a GIF of 3 MP: its encoder is slow), in each layout
// that the decoders treat differently: large enough that a needless copy of
// one exceeds the margin.
struct Source {
    const char* name;
    std::string (*make)();
};

void PrintTo(const Source& source, std::ostream* out)
{
    *out << source.name;
}

VImage photo(int width = 6000, int height = 4000)
{
    return test::make_picture(width, height);
}

VImage few_colours(int width, int height)
{
    const auto levels = [&] {
        return (VImage::gaussnoise(width, height, VImage::option()->set("mean", 128.0)->set("sigma", 60.0)) / 64)
                   .cast(VIPS_FORMAT_UCHAR) * 64;
    };
    return levels().bandjoin(levels()).bandjoin(levels()).cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

const Source kSources[] = {
    {"baseline.jpg", [] { return saved(photo(), ".jpg"); }},
    {"progressive.jpg", [] { return saved(photo(), ".jpg", VImage::option()->set("interlace", true)); }},
    {"plain.png", [] { return saved(photo(), ".png", VImage::option()->set("compression", 1)); }},
    {"interlaced.png", [] { return saved(photo(), ".png", VImage::option()->set("interlace", true)->set("compression", 1)); }},
    {"photo.webp", [] { return saved(photo(), ".webp", VImage::option()->set("effort", 0)); }},
    {"strips.tiff", [] { return saved(photo(), ".tiff"); }},
    {"lzw.tiff", [] { return saved(photo(), ".tiff", VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW)); }},
    {"deflate.tiff", [] { return saved(photo(), ".tiff", VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE)); }},
    {"tiles.tiff", [] { return saved(photo(), ".tiff", VImage::option()->set("tile", true)); }},
    {"one-strip.tiff", [] {
         // libtiff decodes a strip whole: one of 45 MB, just within libvips's limit.
         return saved(photo(1500, 10000), ".tiff", VImage::option()
                                                       ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW)
                                                       ->set("tile_height", 10000));
     }},
    {"cut.tiff", [] { return cut_tiff(6000, 4000, 60000); }},
    {"photo.gif", [] { return saved(photo(2000, 1500), ".gif"); }},
    {"plain.bmp", [] { return test::encode_picture(photo(), ".bmp"); }},
    // 64 colours as noise: its WebP is encoded lossless too, beside the
    // lossy one, and noise is the worst case for the lossless encoder.
    {"few-colours.png", [] { return saved(few_colours(4000, 3000), ".png"); }},
    {"rle.bmp", [] { return empty_rle_bmp(6000, 4000); }},
};

class JobMemory : public ::testing::TestWithParam<Source> {};

TEST_P(JobMemory, EachJobStaysWithinWhatItReserved)
{
    const Source& source = GetParam();
    test::TempDir dir;
    const std::string file = dir / source.name;
    test::write_file(file, source.make());
    const std::string own = fs::path(source.name).extension().string();
    // From the header: a damaged file cannot be decoded whole.
    const int width = ImageFile(file).open_header().width();
    struct Job { const char* name; std::string extension; std::string width; };
    const Job jobs[] = {
        {"kept", own, "-"},
        {"reduced", own, "800"},
        {"enlarged", own, std::to_string(width * 3 / 2)},
        {"to WebP", ".webp", "-"},
    };
    for (const Job& job : jobs) {
        const Measured m = measure(file, job.extension, job.width);
        ASSERT_GT(m.estimate, 0u) << job.name;
        EXPECT_LE(m.peak, m.estimate + kProgramMargin)
            << source.name << " " << job.name << ": peak " << m.peak / kMiB << " MiB, reserved "
            << m.estimate / kMiB << " MiB";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, JobMemory, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return test::test_name_of(info.param.name); });

TEST(ListMemory, TwoDamagedGiantsAndPhotosStayWithinTheBudget)
{
    // Each TIFF declares 16383x16383 in 175 KB; rewritten at its size, its
    // output alone is 805 MB. The budget has room for one such job at a
    // time, not two, nor one beside the other's output: the second starts
    // at its turn while the first one's output is still being written.
    test::TempDir dir;
    std::vector<std::string> files;
    for (const char* name : {"p1.jpg", "cut1.tiff", "cut2.tiff", "p2.jpg", "p3.jpg"}) {
        files.push_back(dir / name);
        test::write_file(files.back(), std::string(name).ends_with(".tiff")
                                           ? cut_tiff(16383, 16383, 179200)
                                           : saved(photo(4000, 3000), ".jpg"));
    }
    // On two cores: with more, the last TIFF can take so many threads that
    // its own streaming buffers are beyond the budget, and it is refused.
    const uint64_t budget = 1200 * kMiB;
    std::string command = JOB_MEMORY " --run " + std::to_string(budget) + " 2 - keep";
    for (const std::string& file : files)
        command += " '" + file + "'";
    const std::string report = test::output_of(command);
    const size_t at = report.rfind("peak=");
    ASSERT_NE(at, std::string::npos) << report;
    const uint64_t peak = std::stoull(report.substr(at + 5));
    EXPECT_LE(peak, budget + kWaitingBytesLimit + kProgramMargin)
        << "peak " << peak / kMiB << " MiB for a budget of " << budget / kMiB << " MiB";

    // Every file has its output: the photos rewritten, the cut TIFFs
    // copied with their line.
    fs::path folder;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("Processed_"))
            folder = entry.path();
    ASSERT_FALSE(folder.empty());
    for (const std::string& file : files) {
        const std::string out = (folder / fs::path(file).filename()).string();
        ASSERT_TRUE(fs::exists(out)) << out;
        if (fs::path(file).extension() == ".tiff") {
            EXPECT_EQ(test::read_file(out), test::read_file(file)) << file;
            EXPECT_NE(report.find("画像処理エラー: TIFF: "), std::string::npos) << file << "\n" << report;
        } else {
            EXPECT_EQ(test::load_picture(out).width(), 4000);
        }
    }
}

}  // namespace
}  // namespace tobelin
