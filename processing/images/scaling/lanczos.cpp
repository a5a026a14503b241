#include "processing/images/scaling/lanczos.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <vector>

namespace tobelin {
namespace {

constexpr double kLobes = 3.0;

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    double pi_x = std::numbers::pi * x;
    return std::sin(pi_x) / pi_x;
}

double lanczos(double x)
{
    return std::abs(x) < kLobes ? sinc(x) * sinc(x / kLobes) : 0.0;
}

// For each output sample: the input samples it reads, beyond the edges
// repeating the edge, and their weights.
struct Taps {
    int first;                 // unclamped
    std::vector<int> index;    // clamped to the image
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
        for (size_t i = 0; i < raw.size(); ++i) {
            taps[j].index.push_back(std::clamp(first + static_cast<int>(i), 0, in_size - 1));
            taps[j].weights.push_back(static_cast<float>(raw[i] / sum));
        }
    }
    return taps;
}

// One pass: along rows (horizontal) or along columns, from `in_size`
// samples to the taps' count.
struct Pass {
    std::vector<Taps> taps;
    bool horizontal;
    int in_size;
};

// The input samples that output samples [start, start + count) read,
// clamped to the image: [first, last].
void input_span(const Pass& pass, int start, int count, int& first, int& last)
{
    const Taps& a = pass.taps[static_cast<size_t>(start)];
    const Taps& b = pass.taps[static_cast<size_t>(start + count - 1)];
    first = std::clamp(a.first, 0, pass.in_size - 1);
    last = std::clamp(b.first + static_cast<int>(b.weights.size()) - 1, 0, pass.in_size - 1);
}

// A sample of the result: float, or rounded and clipped to an integer
// format, as rint() and a cast would.
template <typename T>
T sample_of(float value)
{
    if constexpr (std::is_floating_point_v<T>)
        return value;
    else
        return static_cast<T>(std::clamp(std::rint(value), 0.0f,
                                         static_cast<float>(std::numeric_limits<T>::max())));
}

// Along rows: each output sample is a weighted sum of its row's samples.
template <typename T>
void resample_rows(const Pass& pass, VipsRegion* in_region, VipsRegion* out_region, int first)
{
    const VipsRect& r = out_region->valid;
    const int bands = out_region->im->Bands;
    for (int y = r.top; y < r.top + r.height; ++y) {
        const auto* in = reinterpret_cast<const float*>(VIPS_REGION_ADDR(in_region, first, y));
        auto* out = reinterpret_cast<T*>(VIPS_REGION_ADDR(out_region, r.left, y));
        for (int x = r.left; x < r.left + r.width; ++x) {
            const Taps& t = pass.taps[static_cast<size_t>(x)];
            for (int b = 0; b < bands; ++b) {
                float acc = 0.0f;
                for (size_t i = 0; i < t.weights.size(); ++i)
                    acc += t.weights[i] * in[(t.index[i] - first) * bands + b];
                *out++ = sample_of<T>(acc);
            }
        }
    }
}

// Computes one region of a pass from the region of the input it needs.
int generate(VipsRegion* out_region, void* sequence, void* /*in*/, void* pass_data, gboolean*)
{
    auto* in_region = static_cast<VipsRegion*>(sequence);
    const Pass& pass = *static_cast<const Pass*>(pass_data);
    const VipsRect& r = out_region->valid;
    const int bands = out_region->im->Bands;

    int first = 0, last = 0;
    input_span(pass, pass.horizontal ? r.left : r.top, pass.horizontal ? r.width : r.height, first,
               last);
    VipsRect need = pass.horizontal ? VipsRect{first, r.top, last - first + 1, r.height}
                                    : VipsRect{r.left, first, r.width, last - first + 1};
    if (vips_region_prepare(in_region, &need))
        return -1;

    if (pass.horizontal) {
        switch (out_region->im->BandFmt) {
        case VIPS_FORMAT_UCHAR: resample_rows<unsigned char>(pass, in_region, out_region, first); break;
        case VIPS_FORMAT_USHORT: resample_rows<unsigned short>(pass, in_region, out_region, first); break;
        default: resample_rows<float>(pass, in_region, out_region, first); break;
        }
        return 0;
    }
    // Along columns: each output row is a weighted sum of whole input rows.
    const size_t n = static_cast<size_t>(r.width) * bands;
    for (int y = r.top; y < r.top + r.height; ++y) {
        const Taps& t = pass.taps[static_cast<size_t>(y)];
        auto* out = reinterpret_cast<float*>(VIPS_REGION_ADDR(out_region, r.left, y));
        std::fill(out, out + n, 0.0f);
        for (size_t i = 0; i < t.weights.size(); ++i) {
            const float w = t.weights[i];
            const auto* in = reinterpret_cast<const float*>(VIPS_REGION_ADDR(in_region, r.left, t.index[i]));
            for (size_t j = 0; j < n; ++j)
                out[j] += w * in[j];
        }
    }
    return 0;
}

void free_pass(VipsImage*, Pass* pass)
{
    delete pass;
}

void unref_input(VipsImage*, VipsImage* in)
{
    g_object_unref(in);
}

// The lazy image of one pass over `in`, which must be float; the pass
// along rows may give `format` instead.
vips::VImage resample_pass(const vips::VImage& in, int out_size, bool horizontal,
                           VipsBandFormat format = VIPS_FORMAT_FLOAT)
{
    const int in_size = horizontal ? in.width() : in.height();
    auto* pass = new Pass{make_taps(in_size, out_size), horizontal, in_size};
    VipsImage* input = in.get_image();
    VipsImage* out = vips_image_new();
    g_signal_connect(out, "postclose", G_CALLBACK(free_pass), pass);
    g_object_ref(input);
    g_signal_connect(out, "postclose", G_CALLBACK(unref_input), input);
    vips::VImage result(out);  // owns `out` from here on
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_FATSTRIP, input, nullptr))
        throw vips::VError();
    if (horizontal)
        out->Xsize = out_size;
    else
        out->Ysize = out_size;
    out->BandFmt = format;
    if (vips_image_generate(out, vips_start_one, generate, vips_stop_one, input, pass))
        throw vips::VError();
    return result;
}

}  // namespace

vips::VImage lanczos_resample(const vips::VImage& image, int width, int height,
                              VipsBandFormat format)
{
    if (format != VIPS_FORMAT_FLOAT && format != VIPS_FORMAT_UCHAR && format != VIPS_FORMAT_USHORT)
        throw vips::VError("lanczos_resample gives float, uchar or ushort");
    // Columns first, into the source's width x height; then rows, straight
    // into the result's format: a wide result's rows are never held in
    // float twice.
    vips::VImage source = image.cast(VIPS_FORMAT_FLOAT);
    return resample_pass(resample_pass(source, height, false), width, true, format);
}

}  // namespace tobelin
