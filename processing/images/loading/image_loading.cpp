#include "processing/images/loading/image_loading.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "processing/files/file_io.h"
#include "processing/images/base/image_limits.h"
#include "processing/images/formats/bmp_codec.h"
#include "processing/images/formats/bmp_format.h"
#include "processing/images/formats/gif_blocks.h"
#include "processing/images/loading/decoder_reports.h"

namespace tobelin {
namespace {

bool starts_with(std::string_view bytes, std::string_view magic)
{
    return bytes.substr(0, magic.size()) == magic;
}

// How strictly each loader reads. A decoder's report of missing or
// undecodable pixel data must fail the load, or the loader hands over the
// rest as black; but no more than that, since a loader fails on whatever it
// is told to. libjpeg reports corrupt data only as warnings, and so does
// libtiff a deflate tile that cannot be inflated: JPEG and TIFF fail on
// warnings. libtiff also warns about odd tags, so a TIFF whose strict
// reading failed on those alone is read once more, failing on errors
// only. PNG and WebP fail on truncation and errors; the GIF loader fails on
// its frames' damage when it fails on warnings.
VipsFailOn fail_level(ImageFormat format, Strictness strictness)
{
    const bool strict = strictness == Strictness::strict;
    switch (format) {
    case ImageFormat::tiff: return strict ? VIPS_FAIL_ON_WARNING : VIPS_FAIL_ON_ERROR;
    case ImageFormat::jpeg:
    case ImageFormat::gif: return VIPS_FAIL_ON_WARNING;
    case ImageFormat::png:
    case ImageFormat::webp:
    case ImageFormat::bmp: break;
    }
    return VIPS_FAIL_ON_TRUNCATED;
}

// Frames [first, first + count) of an animation; a count of -1 for all.
struct Frames {
    int first = 0;
    int count = -1;
};

vips::VOption* load_options(ImageFormat format, int shrink, std::optional<Frames> frames = std::nullopt,
                            Strictness strictness = Strictness::strict)
{
    auto* options = vips::VImage::option()
                        ->set("access", VIPS_ACCESS_SEQUENTIAL)
                        ->set("fail_on", fail_level(format, strictness));
    if (shrink > 1 && format == ImageFormat::jpeg)
        options->set("shrink", shrink);
    if (shrink > 1 && format == ImageFormat::webp)
        options->set("scale", 1.0 / shrink);
    // Every frame, composed as a viewer shows it, one below the other.
    if (frames && traits_of(format).holds_frames)
        options->set("page", frames->first)->set("n", frames->count);
    return options;
}

}  // namespace

void start_image_library(const char* program_name)
{
    static std::once_flag started;
    std::call_once(started, [program_name] {
        // libvips decodes large pictures that it cannot stream into files
        // in the temporary folder, left behind whenever an image is not
        // released. They go to memory instead, which the jobs' memory
        // budget counts; libvips reads this once, at its first need.
        g_setenv("VIPS_DISC_THRESHOLD", "1024g", TRUE);
        if (VIPS_INIT(program_name) != 0)
            throw ImageError("Cannot start libvips: " + std::string(vips_error_buffer()));
        vips_cache_set_max(0);
        // Parallelism comes from working on several files at once.
        vips_concurrency_set(1);
        listen_to_decoder_reports();
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* loader :
             {"VipsForeignLoadJpegSource", "VipsForeignLoadPngSource", "VipsForeignLoadWebpSource",
              "VipsForeignLoadTiffSource", "VipsForeignLoadNsgifSource", "VipsForeignLoadJpegBuffer",
              "VipsForeignLoadPngBuffer", "VipsForeignLoadWebpBuffer", "VipsForeignLoadTiffBuffer",
              "VipsForeignLoadNsgifBuffer"})
            vips_operation_block_set(loader, FALSE);
    });
}

ImageFormat sniff_image_format(std::string_view bytes)
{
    using namespace std::string_view_literals;
    if (starts_with(bytes, "\xFF\xD8\xFF"sv))
        return ImageFormat::jpeg;
    if (starts_with(bytes, "\x89PNG\r\n\x1A\n"sv))
        return ImageFormat::png;
    if (starts_with(bytes, "RIFF"sv) && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP"sv)
        return ImageFormat::webp;
    if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv) ||
        starts_with(bytes, "II+\0"sv) || starts_with(bytes, "MM\0+"sv))
        return ImageFormat::tiff;
    if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv))
        return ImageFormat::gif;
    // Windows BMP: "BM", then a file size and two reserved words.
    if (starts_with(bytes, "BM"sv) && bytes.size() >= 26)
        return ImageFormat::bmp;
    throw ImageError("Not a JPEG, PNG, WebP, TIFF, GIF or BMP image");
}

namespace {

// Releases the bytes of an image once libvips is done with the image.
void release_blob(VipsImage*, VipsBlob* blob)
{
    vips_area_unref(VIPS_AREA(blob));
}

// Opens the encoded image that `blob` holds. The image takes a reference to
// the blob, so the bytes live as long as the image and everything made
// from it.
vips::VImage open_blob(VipsBlob* blob, ImageFormat format, int shrink)
{
    auto options = [&] { return load_options(format, shrink); };
    vips::VImage image;
    switch (format) {
    case ImageFormat::jpeg: image = vips::VImage::jpegload_buffer(blob, options()); break;
    case ImageFormat::png: image = vips::VImage::pngload_buffer(blob, options()); break;
    case ImageFormat::webp: image = vips::VImage::webpload_buffer(blob, options()); break;
    case ImageFormat::tiff: image = vips::VImage::tiffload_buffer(blob, options()); break;
    case ImageFormat::gif: image = vips::VImage::gifload_buffer(blob, options()); break;
    case ImageFormat::bmp: throw ImageError("BMP has no loader in libvips");
    }
    vips_area_copy(VIPS_AREA(blob));
    g_signal_connect(image.get_image(), "postclose", G_CALLBACK(release_blob), blob);
    return image;
}

// A blob that owns a copy of `bytes`.
VipsBlob* blob_of(std::string_view bytes)
{
    return vips_blob_new(reinterpret_cast<VipsCallbackFn>(vips_area_free_cb),
                         g_memdup2(bytes.data(), bytes.size()), bytes.size());
}

// The file that a source reads. A JPEG whose file stops right after its
// last row, without the end marker, is whole; but libjpeg, reading ahead,
// meets the end of the file and reports the data as cut short. The marker
// is supplied there: a JPEG that is really cut short then meets it before
// its last row, and its decoder reports the damage as such.
struct SourceReader {
    std::unique_ptr<SourceFile> file;
    bool supply_end_marker = false;
    uint16_t tail = 0;  // the last two bytes read
    bool supplied = false;

    size_t read(char* buffer, size_t length)
    {
        const size_t n = file->read(buffer, length);
        for (size_t i = n > 2 ? n - 2 : 0; i < n; ++i)
            tail = static_cast<uint16_t>(tail << 8 | static_cast<unsigned char>(buffer[i]));
        if (n > 0 || !supply_end_marker || supplied || length < 2 || tail == 0xFFD9)
            return n;
        supplied = true;
        buffer[0] = '\xFF';
        buffer[1] = '\xD9';
        return 2;
    }

    int64_t seek(int64_t offset, int whence)
    {
        supplied = false;
        tail = 0;
        return file->seek(offset, whence);
    }
};

gint64 read_source(VipsSourceCustom*, void* buffer, gint64 length, SourceReader* reader)
{
    try {
        return static_cast<gint64>(reader->read(static_cast<char*>(buffer), static_cast<size_t>(length)));
    } catch (const FileError& e) {
        vips_error("tobelin", "%s", e.what());
        return -1;
    }
}

gint64 seek_source(VipsSourceCustom*, gint64 offset, int whence, SourceReader* reader)
{
    try {
        return reader->seek(offset, whence);
    } catch (const FileError& e) {
        vips_error("tobelin", "%s", e.what());
        return -1;
    }
}

std::atomic<int> files_held{0};

// libvips reads the file through our own file code, which opens it the way
// this platform wants (its access time kept, other programs not locked
// out). The source owns the file and closes it when libvips lets go.
vips::VSource source_of(std::unique_ptr<SourceFile> file, ImageFormat format)
{
    VipsSourceCustom* custom = vips_source_custom_new();
    auto* reader = new SourceReader{std::move(file), format == ImageFormat::jpeg};
    ++files_held;
    g_signal_connect_data(
        custom, "read", G_CALLBACK(read_source), reader,
        [](gpointer data, GClosure*) {
            delete static_cast<SourceReader*>(data);
            --files_held;
        },
        GConnectFlags(0));
    g_signal_connect(custom, "seek", G_CALLBACK(seek_source), reader);
    return vips::VSource(VIPS_SOURCE(custom));
}

// A source over bytes in memory, which it keeps as long as it lives.
vips::VSource source_keeping(std::shared_ptr<const std::string> bytes)
{
    VipsSource* source = vips_source_new_from_memory(bytes->data(), bytes->size());
    if (!source)
        throw vips::VError();
    ++files_held;
    g_object_set_data_full(G_OBJECT(source), "tobelin-file-bytes",
                           new std::shared_ptr<const std::string>(std::move(bytes)), [](gpointer held) {
                               delete static_cast<std::shared_ptr<const std::string>*>(held);
                               --files_held;
                           });
    return vips::VSource(source);
}

}  // namespace

int image_files_held()
{
    return files_held;
}

vips::VImage open_image(std::string_view bytes, ImageFormat format, int shrink)
{
    if (format == ImageFormat::bmp)
        return decode_bmp(bytes);
    VipsBlob* blob = blob_of(bytes);
    try {
        vips::VImage image = open_blob(blob, format, shrink);
        vips_area_unref(VIPS_AREA(blob));
        return image;
    } catch (...) {
        vips_area_unref(VIPS_AREA(blob));
        throw;
    }
}

ImageFile::ImageFile(std::string path, Strictness strictness)
    // Every signature that sniff_image_format knows lies in the first 32 bytes.
    : path_(std::move(path)),
      format_(sniff_image_format(read_file_start(path_, 32))),
      strictness_(strictness)
{
}

uint64_t ImageFile::size() const
{
    return file_size_at(path_);
}

vips::VImage ImageFile::open(int shrink, bool all_frames) const
{
    if (format_ == ImageFormat::bmp)
        return open_image(read_file_bytes(path_), format_, shrink);
    const int frames = all_frames ? -1 : 0;
    // A GIF decoder works on the whole file in memory. Read through a source
    // of ours, libvips would gather it into an array that grows by
    // doubling: up to twice the file, and more while it grows.
    if (format_ == ImageFormat::gif)
        return load(source_keeping(whole_file()), shrink, 0, frames);
    return load(source_of(open_regular_file(path_), format_), shrink, 0, frames);
}

std::shared_ptr<const std::string> ImageFile::whole_file() const
{
    if (std::shared_ptr<const std::string> held = whole_file_.lock())
        return held;
    auto bytes = std::make_shared<const std::string>(read_file_bytes(path_));
    whole_file_ = bytes;
    return bytes;
}

vips::VImage ImageFile::open_frames(const std::string& bytes, int first, int count) const
{
    return load(vips::VSource::new_from_memory(bytes.data(), bytes.size()), 1, first, count);
}

vips::VImage ImageFile::load(const vips::VSource& source, int shrink, int first_frame, int frame_count) const
{
    const std::optional<Frames> frames =
        frame_count != 0 ? std::optional(Frames{first_frame, frame_count}) : std::nullopt;
    auto* options = load_options(format_, shrink, frames, strictness_);
    switch (format_) {
    case ImageFormat::jpeg: return vips::VImage::jpegload_source(source, options);
    case ImageFormat::png: return vips::VImage::pngload_source(source, options);
    case ImageFormat::webp: return vips::VImage::webpload_source(source, options);
    case ImageFormat::tiff: return vips::VImage::tiffload_source(source, options);
    case ImageFormat::gif: return vips::VImage::gifload_source(source, options);
    case ImageFormat::bmp: break;
    }
    throw ImageError("No loader for this format");
}

vips::VImage ImageFile::open_header(bool all_frames) const
{
    if (format_ == ImageFormat::gif)
        if (const std::optional<std::string> fault = gif_block_fault(*open_regular_file(path_)))
            throw ImageError(*fault);
    if (format_ != ImageFormat::bmp)
        return open(1, all_frames);
    const BmpPicture size = read_bmp_size(read_file_start(path_, kBmpHeaderBytes));
    return vips::VImage::black(static_cast<int>(size.width), static_cast<int>(size.height),
                               vips::VImage::option()->set("bands", size.bands));
}

void check_image_size(uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0 || width > kMaxImagePixels || height > kMaxImagePixels ||
        width * height > kMaxImagePixels)
        throw ImageError("Image of " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels is larger than the limit of " +
                         std::to_string(kMaxImagePixels) + " pixels");
}

}  // namespace tobelin
