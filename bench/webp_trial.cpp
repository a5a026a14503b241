// Lossy against lossless WebP on the same scaled pictures, with what a
// cheap look at the pixels tells beforehand, for choosing which pictures
// get a lossless trial (bench/webp_look.sh):
//   webp_trial WIDTH|0 QUALITY FILE...
// Prints one line a picture: NAME PIXELS COLOURS REPEATED LOSSY SHARP
// LOSSLESS NEAR60 (the bytes of lossy WebP at QUALITY and method 4, the
// same with sharp YUV, lossless, near-lossless at level 60) and the
// seconds of LOSSY, SHARP, LOSSLESS; COLOURS is counted up to 2^20, alpha
// too, REPEATED is the share of pixels that equal the one to their left.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>

#include <vips/vips8>

namespace {

using vips::VImage;

struct Encoded {
    size_t bytes;
    double seconds;
};

Encoded encode(const VImage& picture, vips::VOption* options)
{
    void* data = nullptr;
    size_t length = 0;
    const auto start = std::chrono::steady_clock::now();
    picture.write_to_buffer(".webp", &data, &length, options->set("keep", VIPS_FOREIGN_KEEP_NONE));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_free(data);
    return {length, seconds};
}

}  // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]) != 0 || argc < 4)
        return 2;
    const int width = std::atoi(argv[1]);
    const int quality = std::atoi(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const std::string name = std::filesystem::path(argv[i]).stem().string();
        VImage picture = width > 0 ? VImage::thumbnail(argv[i], width,
                                                       VImage::option()->set("height", 100000)->set("no_rotate", true))
                                   : VImage::new_from_file(argv[i]);
        picture = picture.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR).copy_memory();
        size_t size = 0;
        const auto* pixels = static_cast<const unsigned char*>(picture.data());
        const int bands = picture.bands();
        size = static_cast<size_t>(picture.width()) * picture.height();
        std::unordered_set<uint32_t> colours;
        size_t repeated = 0;
        for (size_t p = 0; p < size; ++p) {
            uint32_t c = 0;
            for (int b = 0; b < bands && b < 4; ++b)
                c = c << 8 | pixels[p * bands + b];
            if (colours.size() < (1u << 20))
                colours.insert(c);
            if (p % picture.width() != 0 && std::equal(pixels + p * bands, pixels + (p + 1) * bands,
                                                       pixels + (p - 1) * bands))
                ++repeated;
        }
        const Encoded lossy = encode(picture, VImage::option()->set("Q", quality)->set("effort", 4));
        const Encoded sharp =
            encode(picture, VImage::option()->set("Q", quality)->set("effort", 4)->set("smart_subsample", true));
        // Lossless at quality 75 and effort 4, as Tobelin's trial, or as
        // WEBP_TRIAL_LOSSLESS="Q EFFORT" sets them.
        int lossless_q = 75, lossless_effort = 4;
        if (const char* given = std::getenv("WEBP_TRIAL_LOSSLESS"))
            std::sscanf(given, "%d %d", &lossless_q, &lossless_effort);
        const Encoded lossless = encode(
            picture, VImage::option()->set("Q", lossless_q)->set("effort", lossless_effort)->set("lossless", true));
        const Encoded near = encode(
            picture, VImage::option()->set("Q", 60)->set("effort", 4)->set("lossless", true)->set("near_lossless", true));
        std::printf("%s %zu %zu %.4f %zu %zu %zu %zu %.4f %.4f %.4f\n", name.c_str(), size, colours.size(),
                    static_cast<double>(repeated) / static_cast<double>(size), lossy.bytes, sharp.bytes,
                    lossless.bytes, near.bytes, lossy.seconds, sharp.seconds, lossless.seconds);
        std::fflush(stdout);
    }
    return 0;
}
