// Two encodings of one animation, frame by frame as a viewer composes
// them, against the ideal (its frames scaled, not yet encoded, one below
// the other):
//   frame_psnr IDEAL.png BEFORE.gif|webp AFTER.gif|webp
// Prints each frame's PSNR (dB, over RGB and alpha) of both against the
// ideal, and of AFTER against BEFORE; fails when the frame count, the
// frame size, the delays or the loop count differ.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <vips/vips8>

using vips::VImage;

namespace {

VImage all_frames(const char* path)
{
    return VImage::new_from_file(path, VImage::option()->set("n", -1)).copy_memory();
}

int pages(const VImage& image)
{
    return image.get_typeof(VIPS_META_N_PAGES) ? image.get_int(VIPS_META_N_PAGES) : 1;
}

std::vector<int> delays(const VImage& image)
{
    return image.get_typeof("delay") ? image.get_array_int("delay") : std::vector<int>{};
}

}  // namespace

double psnr(const VImage& a, const VImage& b)
{
    const VImage difference = a - b;
    const double mse = (difference * difference).avg();
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

VImage rgba(VImage image)
{
    if (image.bands() == 3)
        image = image.bandjoin_const({255});
    return image.cast(VIPS_FORMAT_DOUBLE);
}

int main(int argc, char** argv)
{
    if (argc != 4 || VIPS_INIT(argv[0])) {
        std::fprintf(stderr, "usage: frame_psnr IDEAL BEFORE AFTER\n");
        return 2;
    }
    const VImage ideal = rgba(VImage::new_from_file(argv[1]));
    const VImage before = all_frames(argv[2]);
    const VImage after = all_frames(argv[3]);
    const int frames = pages(before);
    bool same = true;
    const auto check = [&](bool ok, const char* what) {
        if (!ok)
            std::printf("differs: %s\n", what);
        same = same && ok;
    };
    check(pages(after) == frames, "frame count");
    check(after.width() == before.width() && after.height() == before.height() &&
              ideal.width() == before.width() && ideal.height() == before.height(),
          "frame size");
    check(delays(after) == delays(before), "delays");
    check(after.get_typeof("loop") == before.get_typeof("loop") &&
              (!before.get_typeof("loop") || after.get_int("loop") == before.get_int("loop")),
          "loop count");
    if (!same)
        return 1;
    const int h = before.height() / frames, w = before.width();
    const VImage a = rgba(before), b = rgba(after);
    double worst = INFINITY, sum_before = 0, sum_after = 0, lowest_after = INFINITY;
    for (int i = 0; i < frames; ++i) {
        const VImage frame = ideal.crop(0, i * h, w, h);
        const double p_before = psnr(frame, a.crop(0, i * h, w, h));
        const double p_after = psnr(frame, b.crop(0, i * h, w, h));
        const double between = psnr(a.crop(0, i * h, w, h), b.crop(0, i * h, w, h));
        std::printf("frame %d: before %.2f dB, after %.2f dB (%+.3f), after against before %.2f dB\n", i,
                    p_before, p_after, p_after - p_before, between);
        worst = std::min(worst, p_after - p_before);
        lowest_after = std::min(lowest_after, p_after);
        sum_before += p_before;
        sum_after += p_after;
    }
    std::printf("%d frames: mean %.2f dB before, %.2f dB after; lowest after %.2f dB; "
                "largest loss %.3f dB\n",
                frames, sum_before / frames, sum_after / frames, lowest_after, -worst);
    return 0;
}
