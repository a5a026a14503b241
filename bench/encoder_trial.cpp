// Encodes the same scaled pictures with each candidate setting of the JPEG
// encoders (libvips's and jpegli) and the WebP encoder at every quality of
// the window's choice from 50 to 90,
// for bench/bytes_and_look.sh:
//   encoder_trial WIDTH|0 OUT_DIR FILE...
// Writes OUT_DIR/NAME.ref.png (the scaled picture, the reference of the
// look) and OUT_DIR/NAME.SETTING.Q.png (each output decoded), and prints
// one line for each: NAME SETTING Q IMAGE_BYTES SECONDS SSIM. No metadata
// is written, so the bytes are the image data's alone. SSIM is Wang et
// al.'s, on luma, with a Gaussian window of sigma 1.5.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <vips/vips8>

#include "bench/luma_ssim.h"
#include "processing/images/encoding/jpeg_encoder.h"
#include "processing/images/encoding/jpegli_compressor.h"

namespace {

using vips::VImage;

struct Setting {
    const char* name;
    const char* suffix;
    // Options beside the quality; every JPEG keeps the standard tables.
    void (*options)(vips::VOption*);
    // Or, for jpegli, its settings beside the quality: colour at half
    // resolution, progressive level 2, adaptive quantisation off, unless
    // the setting says otherwise.
    void (*jpegli)(tobelin::JpegSettings&) = nullptr;
    // Or Tobelin's own JPEG encoder, as it stands.
    bool own_encoder = false;
    // Or ImageMagick's convert at -quality Q, from the reference PNG.
    bool magick = false;
};

// The trial calls options for every row, the jpegli ones too, so those need a function that does
// nothing instead of a null pointer.
constexpr auto kNoOptions = [](vips::VOption*) {};

const Setting kSettings[] = {
    {"jpeg-libvips", ".jpg", [](vips::VOption*) {}},
    {"jpeg-huffman", ".jpg", [](vips::VOption* o) { o->set("optimize_coding", true); }},
    {"jpeg-progressive", ".jpg", [](vips::VOption* o) { o->set("interlace", true)->set("optimize_scans", true); }},
    {"jpeg-progressive-plain", ".jpg", [](vips::VOption* o) { o->set("interlace", true); }},
    {"jpeg-progressive-deringing", ".jpg", [](vips::VOption* o) {
         o->set("interlace", true)->set("optimize_scans", true)->set("overshoot_deringing", true);
     }},
    {"jpeg-progressive-420", ".jpg", [](vips::VOption* o) {
         o->set("interlace", true)->set("optimize_scans", true)->set("overshoot_deringing", true)
             ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON);
     }},
    {"jpeg-huffman-420", ".jpg", [](vips::VOption* o) {
         o->set("optimize_coding", true)->set("overshoot_deringing", true)
             ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON);
     }},
    {"jpeg-trellis", ".jpg", [](vips::VOption* o) { o->set("trellis_quant", true)->set("optimize_coding", true); }},
    {"jpeg-deringing", ".jpg", [](vips::VOption* o) { o->set("overshoot_deringing", true)->set("optimize_coding", true); }},
    {"jpeg-full", ".jpg", [](vips::VOption* o) {
         o->set("optimize_coding", true)->set("interlace", true)->set("optimize_scans", true)
             ->set("trellis_quant", true)->set("overshoot_deringing", true);
     }},
    {"jpeg-full-420", ".jpg", [](vips::VOption* o) {
         o->set("optimize_coding", true)->set("interlace", true)->set("optimize_scans", true)
             ->set("trellis_quant", true)->set("overshoot_deringing", true)
             ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON);
     }},
    {"jpeg-full-444", ".jpg", [](vips::VOption* o) {
         o->set("optimize_coding", true)->set("interlace", true)->set("optimize_scans", true)
             ->set("trellis_quant", true)->set("overshoot_deringing", true)
             ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF);
     }},
    {"jpegli-420-p2", ".jpg", kNoOptions, [](tobelin::JpegSettings&) {}},
    {"jpegli-420-p2-aq", ".jpg", kNoOptions, [](tobelin::JpegSettings& s) { s.adaptive_quantisation = true; }},
    {"jpegli-444-p2", ".jpg", kNoOptions, [](tobelin::JpegSettings& s) { s.subsample_chroma = false; }},
    {"jpegli-444-p2-aq", ".jpg", kNoOptions, [](tobelin::JpegSettings& s) {
         s.subsample_chroma = false;
         s.adaptive_quantisation = true;
     }},
    {"jpegli-444-p2-standard", ".jpg", kNoOptions, [](tobelin::JpegSettings& s) {
         s.subsample_chroma = false;
         s.standard_tables = true;
     }},
    {"jpegli-tobelin", ".jpg", kNoOptions, nullptr, true},
    {"jpeg-imagemagick", ".jpg", kNoOptions, nullptr, false, true},
    {"jpegli-420-p1", ".jpg", kNoOptions, [](tobelin::JpegSettings& s) { s.progressive_level = 1; }},
    {"jpegli-420-p0", ".jpg", kNoOptions, [](tobelin::JpegSettings& s) { s.progressive_level = 0; }},
    {"jpegli-420-p0-standard", ".jpg", kNoOptions, [](tobelin::JpegSettings& s) {
         s.progressive_level = 0;
         s.optimise_coding = false;
     }},
    {"webp-libvips", ".webp", [](vips::VOption* o) { o->set("effort", 4); }},
    {"webp-sharp-yuv", ".webp", [](vips::VOption* o) { o->set("effort", 4)->set("smart_subsample", true); }},
    {"webp-deblock", ".webp", [](vips::VOption* o) { o->set("effort", 4)->set("smart_deblock", true); }},
    {"webp-photo", ".webp", [](vips::VOption* o) { o->set("effort", 4)->set("preset", VIPS_FOREIGN_WEBP_PRESET_PHOTO); }},
    {"webp-picture", ".webp", [](vips::VOption* o) { o->set("effort", 4)->set("preset", VIPS_FOREIGN_WEBP_PRESET_PICTURE); }},
    {"webp-drawing", ".webp", [](vips::VOption* o) { o->set("effort", 4)->set("preset", VIPS_FOREIGN_WEBP_PRESET_DRAWING); }},
    {"webp-text", ".webp", [](vips::VOption* o) { o->set("effort", 4)->set("preset", VIPS_FOREIGN_WEBP_PRESET_TEXT); }},
    {"webp-sharp-deblock", ".webp", [](vips::VOption* o) {
         o->set("effort", 4)->set("smart_subsample", true)->set("smart_deblock", true);
     }},
};

// The picture's rows straight to jpegli, as Tobelin's encoder gives them.
std::string encode_with_jpegli(const VImage& picture, const Setting& setting, int quality)
{
    // Must come first: the row for this encoder has a null jpegli pointer, which the call further
    // down would follow.
    if (setting.own_encoder)
        return tobelin::encode_jpeg(picture, quality).joined();
    tobelin::JpegSettings settings;
    settings.width = picture.width();
    settings.height = picture.height();
    settings.components = picture.bands();
    settings.quality = quality;
    settings.subsample_chroma = true;
    settings.progressive_level = 2;
    settings.optimise_coding = true;
    // Called after the common values are set, so that the row can override them, and before the
    // compressor is built from the result.
    setting.jpegli(settings);
    tobelin::JpegliCompressor compressor(settings);
    size_t size = 0;
    // A packed copy of the pixels, with no padding between rows. It belongs to this function,
    // which gives it back with g_free; the row pointers below point into it.
    auto* pixels = static_cast<unsigned char*>(picture.write_to_memory(&size));
    std::vector<unsigned char*> rows(static_cast<size_t>(picture.height()));
    // A row takes width times bands bytes at one byte a sample: at 400 pixels in RGB that is 1200,
    // so row 2 starts at byte 2400.
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels + y * static_cast<size_t>(picture.width() * picture.bands());
    compressor.write_rows(rows.data(), picture.height());
    g_free(pixels);
    return compressor.finish().joined();
}

// ImageMagick's JPEG of the reference as a user of it writes one; its time
// holds the start of the program.
std::string encode_with_magick(const std::string& reference, const std::string& out, int quality)
{
    const std::string jpeg = out + ".magick.jpg";
    const std::string command = "convert '" + reference + "' -strip -quality " + std::to_string(quality) +
                                " '" + jpeg + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("convert failed: " + command);
    std::ifstream file(jpeg, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(jpeg);
    return bytes;
}

// Whether a setting's name holds one of the comma-separated TEXTs.
bool chosen(const char* name, const char* only)
{
    if (!only)
        return true;
    std::string texts = std::string(only) + ",";
    for (size_t at = 0, comma; (comma = texts.find(',', at)) != std::string::npos; at = comma + 1)
        if (comma > at && std::string(name).find(texts.substr(at, comma - at)) != std::string::npos)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]) != 0 || argc < 4)
        return 2;
    const int width = std::atoi(argv[1]);
    const std::string out = argv[2];
    // ENCODER_TRIAL_ONLY=TEXT[,TEXT...] tries only the settings whose names
    // hold one of the TEXTs.
    const char* only = std::getenv("ENCODER_TRIAL_ONLY");
    // ENCODER_TRIAL_TO_100=1 goes on to quality 100; ENCODER_TRIAL_FROM=Q
    // starts at Q.
    const int max_quality = std::getenv("ENCODER_TRIAL_TO_100") ? 100 : 90;
    const int min_quality = std::getenv("ENCODER_TRIAL_FROM") ? std::atoi(std::getenv("ENCODER_TRIAL_FROM")) : 50;
    for (int i = 3; i < argc; ++i) {
        const std::string name = std::filesystem::path(argv[i]).stem().string();
        VImage picture = VImage::new_from_file(argv[i]);
        if (width > 0)
            picture = VImage::thumbnail(argv[i], width,
                                        VImage::option()->set("height", 100000)->set("no_rotate", true));
        picture = picture.colourspace(VIPS_INTERPRETATION_sRGB).copy_memory();
        for (const char* field : {"exif-data", "xmp-data", "iptc-data", "icc-profile-data"})
            picture.remove(field);
        picture.write_to_file((out + "/" + name + ".ref.png").c_str());
        for (const Setting& setting : kSettings)
            if (chosen(setting.name, only))
            for (int quality = min_quality; quality <= max_quality; quality += 10) {
                auto* options = VImage::option()->set("Q", quality)->set("keep", VIPS_FOREIGN_KEEP_NONE);
                setting.options(options);
                void* data = nullptr;
                size_t length = 0;
                std::string jpegli_bytes;
                const auto start = std::chrono::steady_clock::now();
                if (setting.magick) {
                    jpegli_bytes = encode_with_magick(out + "/" + name + ".ref.png", out + "/" + name, quality);
                    length = jpegli_bytes.size();
                } else if (setting.jpegli || setting.own_encoder) {
                    jpegli_bytes = encode_with_jpegli(picture, setting, quality);
                    length = jpegli_bytes.size();
                } else {
                    picture.write_to_buffer(setting.suffix, &data, &length, options);
                }
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const VImage decoded =
                    (!jpegli_bytes.empty() ? VImage::new_from_buffer(jpegli_bytes.data(), length, "")
                                    : VImage::new_from_buffer(data, length, ""))
                        .copy_memory();
                g_free(data);
                decoded.write_to_file((out + "/" + name + "." + setting.name + "." + std::to_string(quality) + ".png").c_str());
                std::printf("%s %s %d %zu %.4f %.5f\n", name.c_str(), setting.name, quality, length, seconds,
                            bench::luma_ssim(picture, decoded));
                std::fflush(stdout);
            }
    }
    return 0;
}
