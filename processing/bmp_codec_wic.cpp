// BMP through the Windows Imaging Component, which every Windows has; the
// decoded pixels are copied into a libvips image.
#include "processing/bmp_codec.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <memory>
#include <string>

#include "processing/image_loading.h"

namespace tobelin {
namespace {

using Microsoft::WRL::ComPtr;

// Turns a failed HRESULT into an ImageError that names the step. E_FAIL while decoding gives "BMP:
// decoding failed (HRESULT 0x80004005)". Success codes other than S_OK, such as S_FALSE, pass.
void check(HRESULT result, const char* step)
{
    if (FAILED(result))
        throw ImageError(std::string("BMP: ") + step + " failed (HRESULT 0x" +
                         [](unsigned long code) {
                             char hex[16];
                             snprintf(hex, sizeof hex, "%08lX", code);
                             return std::string(hex);
                         }(static_cast<unsigned long>(result)) + ")");
}

// COM for the calling thread, for one decode or encode. A thread that has
// it already in another mode (a window's thread) uses that.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED))
    {
        // RPC_E_CHANGED_MODE means the thread already has COM in another mode, which serves as
        // well. On any other failure check throws, and the destructor does not run for the
        // unfinished object.
        if (FAILED(result_) && result_ != RPC_E_CHANGED_MODE)
            check(result_, "starting COM");
    }
    ~ComScope()
    {
        // Every successful CoInitializeEx needs its own CoUninitialize, also S_FALSE, which says
        // COM was already there. After RPC_E_CHANGED_MODE nothing was added, so nothing may be
        // taken back.
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    // A copy would call CoUninitialize a second time for one start.
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

// Needs COM on the calling thread, so a ComScope must already stand in the caller.
ComPtr<IWICImagingFactory> imaging_factory()
{
    ComPtr<IWICImagingFactory> factory;
    check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)),
          "starting the imaging component");
    return factory;
}

}  // namespace

vips::VImage decode_bmp(VipsBlob* blob)
{
    // Declared before every ComPtr, so it is destroyed after them: the interfaces must be released
    // while COM is still up.
    const ComScope com;
    ComPtr<IWICImagingFactory> factory = imaging_factory();
    size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    ComPtr<IWICStream> stream;
    check(factory->CreateStream(&stream), "making a stream");
    // The stream reads the blob's memory in place, without a copy. The interface wants a non-const
    // pointer, hence the const_cast.
    check(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)), static_cast<DWORD>(length)),
          "reading");
    ComPtr<IWICBitmapDecoder> decoder;
    check(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder),
          "decoding");
    // Only BMP is ever decoded here, whatever else the component could read.
    GUID container;
    check(decoder->GetContainerFormat(&container), "decoding");
    if (container != GUID_ContainerFormatBmp)
        throw ImageError("Not a BMP image");
    ComPtr<IWICBitmapFrameDecode> frame;
    check(decoder->GetFrame(0, &frame), "decoding");
    UINT width = 0, height = 0;
    check(frame->GetSize(&width, &height), "decoding");
    // Checked before the stride is multiplied out and the pixel buffer is allocated, because both
    // sizes come from the file's header.
    check_image_size(width, height);
    WICPixelFormatGUID source_format;
    check(frame->GetPixelFormat(&source_format), "decoding");
    // Only a frame reported as BGRA keeps a fourth band. Any other format, palettes and 32-bit BGR
    // without alpha included, is converted to three bands.
    const bool alpha = source_format == GUID_WICPixelFormat32bppBGRA;
    const int bands = alpha ? 4 : 3;
    ComPtr<IWICFormatConverter> converter;
    check(factory->CreateFormatConverter(&converter), "converting");
    // Puts red first, the band order libvips expects for sRGB. The target has no palette, so none
    // is given.
    check(converter->Initialize(frame.Get(), alpha ? GUID_WICPixelFormat32bppRGBA : GUID_WICPixelFormat24bppRGB,
                                WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom),
          "converting");
    // Rows are packed without the padding a BMP file has, as libvips takes them: 5 pixels of 3
    // bands make 15 bytes, and 2 such rows make a buffer of 30.
    const UINT stride = width * static_cast<UINT>(bands);
    std::string pixels(static_cast<size_t>(stride) * height, '\0');
    check(converter->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()),
                                reinterpret_cast<BYTE*>(pixels.data())),
          "decoding the pixels");
    // The copying constructor is needed because `pixels` goes away on return. It also frees this
    // image from the blob.
    return vips::VImage::new_from_memory_copy(pixels.data(), pixels.size(), static_cast<int>(width),
                                             static_cast<int>(height), bands, VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

EncodedBytes encode_bmp(const vips::VImage& image)
{
    // Eight-bit colour, blue first, as BMP keeps it; alpha where the image
    // has it.
    vips::VImage rgb = image.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
    // The conversion to sRGB has left three colour bands, plus a fourth where the image carries
    // alpha.
    const bool alpha = rgb.bands() == 4;
    // Reverses the colour bands, so a pixel of red 10, green 20, blue 30 is laid out as 30, 20,
    // 10. Alpha, if any, stays last.
    vips::VImage bgr = rgb[2].bandjoin(rgb[1]).bandjoin(rgb[0]);
    if (alpha)
        bgr = bgr.bandjoin(rgb[3]);
    size_t size = 0;
    void* pixels = bgr.write_to_memory(&size);
    struct Free {
        void operator()(void* p) const { g_free(p); }
    };
    // libvips allocates the buffer with GLib, so g_free must release it. Owning it here frees it
    // also when one of the checks below throws.
    const std::unique_ptr<void, Free> owned(pixels);

    const ComScope com;
    ComPtr<IWICImagingFactory> factory = imaging_factory();
    ComPtr<IStream> memory;
    // TRUE makes the stream free its global memory on its last release, so the handle fetched
    // further down is borrowed and must not be freed here.
    check(CreateStreamOnHGlobal(nullptr, TRUE, &memory), "making a stream");
    ComPtr<IWICBitmapEncoder> encoder;
    check(factory->CreateEncoder(GUID_ContainerFormatBmp, nullptr, &encoder), "encoding");
    check(encoder->Initialize(memory.Get(), WICBitmapEncoderNoCache), "encoding");
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> properties;
    check(encoder->CreateNewFrame(&frame, &properties), "encoding");
    check(frame->Initialize(properties.Get()), "encoding");
    check(frame->SetSize(static_cast<UINT>(bgr.width()), static_cast<UINT>(bgr.height())), "encoding");
    WICPixelFormatGUID format = alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    check(frame->SetPixelFormat(&format), "encoding");
    // SetPixelFormat may write back the nearest format the encoder supports instead of failing.
    // Going on with another format would make WritePixels misread the bytes, so a changed value
    // ends the encoding.
    if (format != (alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR))
        throw ImageError("BMP: the encoder takes no such pixels");
    const UINT stride = static_cast<UINT>(bgr.width() * bgr.bands());
    check(frame->WritePixels(static_cast<UINT>(bgr.height()), stride, static_cast<UINT>(size),
                             static_cast<BYTE*>(pixels)),
          "encoding");
    // The frame must be committed before the encoder, and the stream holds a complete file only
    // after both.
    check(frame->Commit(), "encoding");
    check(encoder->Commit(), "encoding");

    HGLOBAL global = nullptr;
    check(GetHGlobalFromStream(memory.Get(), &global), "encoding");
    // The global memory block can be larger than what was written to it, so the length comes from
    // the stream. STATFLAG_NONAME spares a name string that would have to be freed.
    STATSTG stat{};
    check(memory->Stat(&stat, STATFLAG_NONAME), "encoding");
    const void* bytes = GlobalLock(global);
    // Copies the file out as a single piece while the block is locked and `memory` still keeps it
    // alive.
    EncodedBytes out{{std::string(static_cast<const char*>(bytes), static_cast<size_t>(stat.cbSize.QuadPart))}};
    GlobalUnlock(global);
    return out;
}

}  // namespace tobelin
