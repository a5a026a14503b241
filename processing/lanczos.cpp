/*
 * Resamples a whole picture in memory in two passes, first along rows, then along columns. The
 * image is cast to float and written out to one buffer, and resample_axis runs over it twice, each
 * time with weights that make_taps works out once per output position and that serve every line
 * and band. The finished buffer becomes a new image, which then receives the source's attached
 * fields.
 */
#include "processing/lanczos.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace tobelin {
namespace {

constexpr double kLobes = 3.0;

double sinc(double x)
{
    // Needed whenever a centre falls on an input sample, as at equal sizes: 0/0 would give NaN,
    // and through the sum spoil all the weights of that output sample.
    if (x == 0.0)
        return 1.0;
    double pi_x = std::numbers::pi * x;
    return std::sin(pi_x) / pi_x;
}

double lanczos(double x)
{
    return std::abs(x) < kLobes ? sinc(x) * sinc(x / kLobes) : 0.0;
}

// For each output sample: the first input sample it reads and its weights.
struct Taps {
    // Not clamped, so it may be negative near the left or top edge; resample_axis clamps when it
    // reads.
    int first;
    std::vector<float> weights;
};

std::vector<Taps> make_taps(int in_size, int out_size)
{
    double scale = static_cast<double>(out_size) / in_size;
    // On reduction the kernel widens, so it filters as it samples.
    double stretch = std::max(1.0, 1.0 / scale);
    double support = kLobes * stretch;
    std::vector<Taps> taps(out_size);
    for (int j = 0; j < out_size; ++j) {
        // Pixel centres lie at half positions. Enlarging 2 samples to 4, output 0 has its centre
        // at 0.5 / 2 - 0.5 = -0.25 and reads samples -3 to 2.
        double centre = (j + 0.5) / scale - 0.5;
        int first = static_cast<int>(std::floor(centre - support)) + 1;
        int last = static_cast<int>(std::ceil(centre + support)) - 1;
        std::vector<double> raw;
        double sum = 0.0;
        for (int k = first; k <= last; ++k) {
            double w = lanczos((k - centre) / stretch);
            raw.push_back(w);
            sum += w;
        }
        taps[j].first = first;
        // Dividing by the sum makes the weights add up to 1, so that a flat area keeps its value.
        for (double w : raw)
            taps[j].weights.push_back(static_cast<float>(w / sum));
    }
    return taps;
}

// One pass along rows (step = bands) or columns (step = row length).
void resample_axis(const float* in, float* out, int lines, int in_size, int out_size,
                   int bands, bool along_rows, int line_length_in, int line_length_out)
{
    // Line lengths count floats, bands included; `lines` counts rows in the first pass and pixel
    // columns in the second. `in` and `out` must not overlap, since input is still read after
    // output is written.
    std::vector<Taps> taps = make_taps(in_size, out_size);
    for (int line = 0; line < lines; ++line) {
        for (int j = 0; j < out_size; ++j) {
            const Taps& t = taps[j];
            for (int b = 0; b < bands; ++b) {
                double acc = 0.0;
                for (size_t i = 0; i < t.weights.size(); ++i) {
                    // Samples beyond the edge repeat the edge.
                    int k = std::clamp(t.first + static_cast<int>(i), 0, in_size - 1);
                    size_t index = along_rows
                        ? static_cast<size_t>(line) * line_length_in + static_cast<size_t>(k) * bands + b
                        : static_cast<size_t>(k) * line_length_in + static_cast<size_t>(line) * bands + b;
                    acc += t.weights[i] * in[index];
                }
                size_t index = along_rows
                    ? static_cast<size_t>(line) * line_length_out + static_cast<size_t>(j) * bands + b
                    : static_cast<size_t>(j) * line_length_out + static_cast<size_t>(line) * bands + b;
                out[index] = static_cast<float>(acc);
            }
        }
    }
}

// Profile, EXIF and the other attached fields travel with the pixels.
void copy_metadata(const vips::VImage& from, vips::VImage& to)
{
    // Fields not to be carried over; the result has its own size and format, and its
    // interpretation and resolution are set through copy().
    static const std::set<std::string> header = {
        "width", "height", "bands", "format", "coding", "interpretation", "xoffset",
        "yoffset", "xres", "yres", "filename", "vips-sequential"};
    gchar** names = vips_image_get_fields(from.get_image());
    for (gchar** name = names; *name; ++name) {
        if (header.contains(*name))
            continue;
        GValue value = G_VALUE_INIT;
        if (vips_image_get(from.get_image(), *name, &value) == 0) {
            vips_image_set(to.get_image(), *name, &value);
            g_value_unset(&value);
        }
    }
    g_strfreev(names);
}

}  // namespace

vips::VImage lanczos_resample(const vips::VImage& image, int width, int height)
{
    vips::VImage source = image.cast(VIPS_FORMAT_FLOAT);
    const int bands = source.bands();
    const int in_w = source.width();
    const int in_h = source.height();

    size_t size = 0;
    void* memory = source.write_to_memory(&size);
    std::unique_ptr<void, decltype(&g_free)> pixels(memory, &g_free);
    const auto* in = static_cast<const float*>(memory);

    // Rows first, into width x in_h; then columns, into width x height.
    std::vector<float> wide(static_cast<size_t>(width) * in_h * bands);
    resample_axis(in, wide.data(), in_h, in_w, width, bands, true, in_w * bands, width * bands);
    // The float copy of the source is no longer needed; freeing it before the output is allocated
    // lowers the peak.
    pixels.reset();

    size_t out_size = static_cast<size_t>(width) * height * bands * sizeof(float);
    // Must come from g_malloc, because the image takes the buffer over and releases it with
    // g_free.
    auto* out = static_cast<float*>(g_malloc(out_size));
    resample_axis(wide.data(), out, width, in_h, height, bands, false, width * bands,
                  width * bands);

    vips::VImage result =
        vips::VImage::new_from_memory_steal(out, out_size, width, height, bands, VIPS_FORMAT_FLOAT)
            .copy(vips::VImage::option()
                      ->set("interpretation", image.interpretation())
                      ->set("xres", image.xres())
                      ->set("yres", image.yres()));
    copy_metadata(image, result);
    return result;
}

}  // namespace tobelin
