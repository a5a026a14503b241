/*
 * Makes the material that tests work on and reads back what came of it: temporary folders,
 * pictures drawn with libvips, GIFs assembled byte by byte, and helpers that encode, decode and
 * identify images. Paths are passed around as UTF-8 strings and turned into filesystem paths by
 * fs_path, so that names outside ASCII work on each platform. Creating the folder and reading
 * files are left to make_temp_folder and read_file, which have one implementation per platform.
 * The image library is started by a gtest environment before the first test runs, so pictures must
 * not be made while globals are still being initialised.
 */
#include "tests/test_support.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

#include "processing/entry_plan.h"
#include "processing/images/formats/bmp_codec.h"
#include "processing/images/loading/image_loading.h"

namespace tobelin::test {
namespace {

class ImageLibrary : public ::testing::Environment {
public:
    void SetUp() override { start_image_library("tobelin-tests"); }
};
// The variable exists so that registration happens during static initialisation, ahead of
// RUN_ALL_TESTS. gtest owns the environment and deletes it.
const auto* const image_library = ::testing::AddGlobalTestEnvironment(new ImageLibrary);

}  // namespace

TempDir::TempDir() : path_(make_temp_folder()) {}

std::string TempDir::operator/(std::string_view name) const
{
    return utf8_path(path_ / fs_path(std::string(name)));
}

TempDir::~TempDir()
{
    // A destructor must not throw, so failures of the cleanup are dropped here.
    std::error_code ignored;
    // Read-only leftovers must not keep the folder alive.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// The char8_t string makes the path read the bytes as UTF-8; on Windows a plain char string would
// be read in the system's code page.
std::filesystem::path fs_path(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void write_file(const std::string& path, std::string_view bytes)
{
    // Binary mode keeps Windows from turning newlines into two bytes. An existing file is
    // replaced.
    std::ofstream out(fs_path(path), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

vips::VImage make_picture(int width, int height, int bands)
{
    // A gradient with some texture, so that encoders and filters have work.
    vips::VImage xy = vips::VImage::xyz(width, height);
    // Scales the last column to 255: a width of 256 gives a factor of 1. The max avoids dividing
    // by zero for a picture one pixel wide.
    vips::VImage x = xy[0] * (255.0 / std::max(1, width - 1));
    vips::VImage y = xy[1] * (255.0 / std::max(1, height - 1));
    vips::VImage rgb = x.bandjoin(y).bandjoin((x + y) / 2).cast(VIPS_FORMAT_UCHAR)
                           .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // A constant, half transparent alpha band; multiplying by zero is a way to get an image of the
    // same size. Any other value of bands gives three bands.
    if (bands == 4)
        rgb = rgb.bandjoin(((xy[0] * 0) + 128).cast(VIPS_FORMAT_UCHAR));
    return rgb;
}

vips::VImage make_screenshot(int width, int height)
{
    vips::VImage shot = (vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3)) + 236)
                      .cast(VIPS_FORMAT_UCHAR)
                      .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // Drawing changes the image in place, so order matters: the white page, its outline over it,
    // then the button and the text.
    shot.draw_rect({255, 255, 255}, 20, 40, width - 40, height - 80, vips::VImage::option()->set("fill", true));
    shot.draw_rect({122, 122, 122}, 20, 40, width - 40, height - 80);
    shot.draw_rect({53, 132, 228}, width - 120, height - 34, 100, 24, vips::VImage::option()->set("fill", true));
    // Lines of text stand 18 pixels apart and stop short of the bottom: a height of 200 gives rows
    // 0 to 5.
    for (int row = 0; row * 18 + 56 < height - 50; ++row)
        for (int x = 30; x + 8 < width - 30; x += 11)
            if ((x / 11 + row) % 7 != 0)
                shot.draw_rect({32, 32, 32}, x, 50 + row * 18, 7 + (x / 11 + row) % 3, 10,
                               vips::VImage::option()->set("fill", true));
    return shot.copy_memory();
}

vips::VImage make_photograph(int width, int height)
{
    // The noise has a mean of 128 by default, which is subtracted below so that the brightness
    // stays the same on average. One grain is used for all three bands, so it changes brightness
    // rather than hue.
    const vips::VImage grain = vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 14.0));
    return (make_picture(width, height) + grain.bandjoin(grain).bandjoin(grain) - 128)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .copy_memory();
}

namespace {

std::string le16(int v)
{
    // Low byte first, as GIF stores its numbers: 300 becomes 2C 01. Values must fit in 16 bits.
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// LZW data of `pixels` pixels of one colour, 2-bit minimum code size: a
// clear code before every two pixels keeps every code 3 bits wide.
std::string lzw_of(int colour, int pixels)
{
    // Three pixels of colour 1 give the codes 4, 1, 1, 4, 1, 5. The colour must be below 4, where
    // the control codes begin.
    std::vector<int> codes;
    for (int i = 0; i < pixels; i += 2) {
        codes.push_back(4);  // clear
        codes.push_back(colour);
        if (i + 1 < pixels)
            codes.push_back(colour);
    }
    codes.push_back(5);  // end of information
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (int code : codes) {
        // Codes are packed from the lowest bit up, so the next one goes above the bits still
        // waiting. The six codes of the example become the bytes 4C 98 02, the last of them padded
        // with zero bits.
        buffer |= static_cast<unsigned>(code) << bits;
        bits += 3;
        while (bits >= 8) {
            bytes += static_cast<char>(buffer & 0xFF);
            buffer >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        bytes += static_cast<char>(buffer & 0xFF);
    std::string blocks = "\x02";  // minimum code size
    // A block's length is stored in one byte, hence at most 255 bytes each; the empty block added
    // at the end closes the data.
    for (size_t at = 0; at < bytes.size(); at += 255) {
        std::string block = bytes.substr(at, 255);
        blocks += static_cast<char>(block.size());
        blocks += block;
    }
    return blocks + std::string(1, '\0');
}

}  // namespace

std::string handmade_gif(int width, int height, int loop, const std::vector<GifFrame>& frames)
{
    // Strings that contain zero bytes are given their length, as they would otherwise end at the
    // first zero.
    std::string gif = "GIF89a" + le16(width) + le16(height) + std::string("\xF1\x00\x00", 3);
    gif += std::string("\xFF\x00\x00\x00\x00\xFF\x00\xFF\x00\xFF\xFF\xFF", 12);
    gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16) + le16(loop) + std::string(1, '\0');
    for (const GifFrame& f : frames) {
        // Disposal 1: the frame stays under the next one.
        gif += std::string("\x21\xF9\x04\x04", 4) + le16(f.delay) + std::string("\x00\x00", 2);
        gif += "\x2C" + le16(f.left) + le16(f.top) + le16(f.width) + le16(f.height) + std::string(1, '\0');
        // The pixel count must match the size written just above, or a decoder would find too
        // little or too much data for the frame.
        gif += lzw_of(f.colour, f.width * f.height);
    }
    return gif + "\x3B";
}

void write_like_a_run(const std::string& src, const std::string& folder, const std::string& name,
                      std::optional<int> width, int quality, bool webp)
{
    process_entry(plan_entry(src, {width, quality, webp}), destination_path(folder, name));
}

std::string test_name_of(std::string file_name)
{
    // gtest accepts only letters, digits and underscores in test names: a-b.jpg becomes a_b_jpg.
    // The cast is needed because isalnum is undefined for negative values.
    for (char& c : file_name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return file_name;
}

std::string encode_picture(const vips::VImage& image, const std::string& suffix)
{
    void* data = nullptr;
    size_t size = 0;
    if (suffix == ".bmp")  // libvips writes BMP only through the program's codec
        return encode_bmp(image).joined();
    // The suffix picks the encoder. The buffer comes from GLib's allocator, so it is copied and
    // then released with g_free.
    image.write_to_buffer(suffix.c_str(), &data, &size);
    std::string out(static_cast<const char*>(data), size);
    g_free(data);
    return out;
}

vips::VImage load_picture(const std::string& path)
{
    std::string bytes = read_file(path);
    // Decoded whole here, as the bytes go when this returns.
    return open_image(bytes, sniff_image_format(bytes)).copy_memory();
}

std::string loader_of(const std::string& path)
{
    // An ImageError from the sniffing means that the format is not recognised, and leads to none.
    try {
        switch (sniff_image_format(read_file(path))) {
        case ImageFormat::jpeg: return "jpeg";
        case ImageFormat::png: return "png";
        case ImageFormat::webp: return "webp";
        case ImageFormat::tiff: return "tiff";
        case ImageFormat::gif: return "gif";
        case ImageFormat::bmp: return "bmp";
        }
    } catch (const ImageError&) {
    }
    return "none";
}

std::string file_uri(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 127 too. A
    // space becomes %20, and each byte of a UTF-8 character is escaped separately.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// gtest finds this by its name and argument type when a comparison fails. It shows the size
// instead of the contents, which may be a whole image.
void PrintTo(const FileState& state, std::ostream* out)
{
    *out << state.bytes.size() << " bytes, times";
    for (int64_t time : state.times)
        *out << " " << time;
    *out << ", permissions " << std::oct << state.permissions << std::dec;
}

// The condition is tested before the clock, so it is tried at least once even with a limit of
// zero, and once more after the last sleep. The steady clock is not affected by changes to the
// system time.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the poll's interval
    }
    return true;
}

}  // namespace tobelin::test
