/*
 * Turns BMP bytes into 8-bit samples, top row first and red before blue, and writes such samples
 * back as BMP. For reading, read_header checks the header's fields, then Reader's constructor
 * holds the picture against the limits, loads the palette and checks where the pixels begin. Only
 * after that does read allocate the picture and fill it, row by row or from the compressed stream.
 * A fault found on the way ends in refuse, which throws, so the code after a check relies on it.
 * read_bmp_size stops at the header and the pixel format.
 */
#include "processing/images/formats/bmp_format.h"

#include <algorithm>
#include <array>
#include <bit>

#include "processing/images/base/image_error.h"

namespace tobelin {
namespace {

// The values are those stored in the file. In OS/2 headers 3 and 4 stand for other methods, which
// is why read_header looks at the header's size before it trusts these names.
enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6 };

[[noreturn]] void refuse(const std::string& reason)
{
    throw ImageError("BMP: " + reason);
}

uint16_t u16(std::string_view bytes, size_t at)
{
    if (at + 2 > bytes.size())
        refuse("the header is cut short");
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Least significant half first, as BMP stores its numbers. The bounds check is u16's, made for
// each half.
uint32_t u32(std::string_view bytes, size_t at)
{
    return static_cast<uint32_t>(u16(bytes, at)) | static_cast<uint32_t>(u16(bytes, at + 2)) << 16;
}

// One channel of a bit-field pixel: where its bits are, and how many.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // Splits a mask into shift and width: 0x03E0 gives shift 5 and field 0x1F, so 5 bits. An empty
    // mask leaves both at 0, meaning that the channel is absent.
    static Channel of(uint32_t mask)
    {
        Channel c;
        c.mask = mask;
        if (mask != 0) {
            c.shift = std::countr_zero(mask);
            const uint32_t field = mask >> c.shift;
            // A run of ones from bit 0 shares no bit with itself plus one: 0x1F & 0x20 is 0, while
            // 0x1B & 0x1C is 0x18 and is refused. A full 32-bit mask wraps to 0 and passes.
            if ((field & (field + 1)) != 0)
                refuse("a bit field whose bits are not contiguous");
            c.bits = std::popcount(field);
        }
        return c;
    }
    // Eight bits: a narrower field's bits repeated below themselves, so that
    // its largest value is 255 (5 bits: abcde becomes abcdeabc); a wider
    // field's top eight.
    uint8_t value(uint32_t pixel) const
    {
        const uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return static_cast<uint8_t>(v >> (bits - 8));
        uint32_t out = 0;
        // With 5 bits, `at` is 3 and then -2, giving v << 3 | v >> 2, so 31 becomes 255. The
        // channel must have at least one bit, or `at` would never move; bit_fields_of refuses a
        // colour without bits, and alpha is read only where it has a mask.
        for (int at = 8 - bits; at > -bits; at -= bits)
            out |= at >= 0 ? v << at : v >> -at;
        return static_cast<uint8_t>(out);
    }
};

// What read_header learned, in one form for all header versions: the height is positive with its
// sign moved to top_down, and fields that a short header lacks keep the defaults given here.
struct Header {
    uint32_t header_size = 0;
    uint32_t pixel_offset = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool top_down = false;
    int bit_count = 0;
    uint32_t compression = kRgb;
    uint32_t colours_used = 0;
    // Bytes to a colour in the file; the 12-byte header's palettes have 3.
    size_t palette_entry = 4;
    size_t after_header = 0;  // where the masks or the palette begin
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha as the file gives them; 0: none

    bool rle() const { return compression == kRle4 || compression == kRle8; }
};

Header read_header(std::string_view bytes)
{
    // 18 bytes are the 14 of the file header and the 4 that give the size of the header after it,
    // on which all other offsets depend.
    if (bytes.size() < 18 || bytes.substr(0, 2) != "BM")
        refuse("not a Windows or OS/2 bitmap");
    Header h;
    h.pixel_offset = u32(bytes, 10);
    h.header_size = u32(bytes, 14);
    const uint32_t size = h.header_size;
    if (size != 12 && size != 16 && size != 40 && size != 52 && size != 56 && size != 64 && size != 108 &&
        size != 124)
        refuse("a header of " + std::to_string(size) + " bytes is no known version");
    // Widened to 64 bits before the sum. Past this check, reads inside the header cannot run off
    // the end; masks that follow a 40-byte header are still checked by u32.
    if (14 + static_cast<uint64_t>(size) > bytes.size())
        refuse("the header is cut short");
    h.after_header = 14 + size;
    int64_t height = 0;
    uint16_t planes = 0;
    if (size == 12) {  // OS/2 1.x and Windows 2.x
        h.width = u16(bytes, 18);
        height = u16(bytes, 20);
        planes = u16(bytes, 22);
        h.bit_count = u16(bytes, 24);
        h.palette_entry = 3;
        if (h.bit_count != 1 && h.bit_count != 4 && h.bit_count != 8 && h.bit_count != 24)
            refuse(std::to_string(h.bit_count) + " bits a pixel in an OS/2 1.x header");
    } else {
        // Read as signed, so that a width with its top bit set is refused as negative rather than
        // taken as a huge one.
        const auto width = static_cast<int32_t>(u32(bytes, 18));
        height = static_cast<int32_t>(u32(bytes, 22));
        planes = u16(bytes, 26);
        h.bit_count = u16(bytes, 28);
        if (size >= 20)
            h.compression = u32(bytes, 30);
        if (size >= 36)
            h.colours_used = u32(bytes, 46);
        if (width <= 0)
            refuse("a width of " + std::to_string(width));
        h.width = static_cast<uint32_t>(width);
    }
    // The height is held in 64 bits so that both the unsigned 16-bit and the signed 32-bit form
    // fit. INT32_MIN is refused: its positive counterpart is more than an int32_t can hold.
    if (height == 0 || height == INT32_MIN)
        refuse("a height of " + std::to_string(height));
    h.top_down = height < 0;
    h.height = static_cast<uint32_t>(height < 0 ? -height : height);
    if (h.width == 0)
        refuse("a width of 0");
    if (planes != 1)
        refuse(std::to_string(planes) + " planes");

    const bool os2 = size == 16 || size == 64;
    switch (h.compression) {
    case kRgb:
        if (h.bit_count != 1 && h.bit_count != 4 && h.bit_count != 8 && h.bit_count != 16 &&
            h.bit_count != 24 && h.bit_count != 32)
            refuse(std::to_string(h.bit_count) + " bits a pixel");
        break;
    case kRle8:
        if (h.bit_count != 8)
            refuse("RLE8 with " + std::to_string(h.bit_count) + " bits a pixel");
        break;
    case kRle4:
        if (h.bit_count != 4)
            refuse("RLE4 with " + std::to_string(h.bit_count) + " bits a pixel");
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (os2)
            refuse("OS/2 Huffman or RLE24 compression is not supported");
        if (h.bit_count != 16 && h.bit_count != 32)
            refuse("bit fields with " + std::to_string(h.bit_count) + " bits a pixel");
        break;
    case kJpeg:
    case kPng:
        // refuse does not return, so neither this case nor the default falls through.
        refuse(os2 ? "OS/2 RLE24 compression is not supported"
                   : "a BMP that holds a JPEG or PNG is not supported");
    default: refuse("compression " + std::to_string(h.compression) + " is not supported");
    }
    if (h.rle() && h.top_down)
        refuse("compressed rows cannot run from the top");

    // The masks: in the header from version 2 on, else right after it.
    const bool bit_fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    // Offset 54 is 14 + 40, the same place where masks follow a 40-byte header. The 64-byte OS/2
    // header also comes through here, but what is read from it goes unused: its bit fields were
    // refused above, and bit_fields_of replaces the masks of uncompressed pixels.
    if (size >= 52) {
        for (int i = 0; i < (size >= 56 ? 4 : 3); ++i)
            h.masks[i] = u32(bytes, 54 + 4 * static_cast<size_t>(i));
    } else if (bit_fields && size == 40) {
        const int count = h.compression == kAlphaBitFields ? 4 : 3;
        for (int i = 0; i < count; ++i)
            h.masks[i] = u32(bytes, h.after_header + 4 * static_cast<size_t>(i));
        // The masks push the start of the palette or pixels back, from 54 to 66 with three of them
        // or 70 with four; the check on pixel_offset depends on it.
        h.after_header += 4 * static_cast<size_t>(count);
    } else if (bit_fields) {
        refuse("bit fields without masks");
    }
    return h;
}

// The pixel format of a 16- or 32-bit picture.
struct BitFields {
    Channel channels[4];
    bool alpha = false;
};

// Settles and checks the four channels. Uncompressed pixels have fixed layouts, so masks in the
// header are ignored for them: 5 bits a colour at 16 bits, 8 bits a colour otherwise, and the
// spare bits are not taken as alpha.
BitFields bit_fields_of(const Header& h)
{
    uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    if (h.compression == kRgb) {
        if (h.bit_count == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
        } else {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0;
        }
    }
    const uint64_t limit = h.bit_count == 16 ? 0xFFFF : 0xFFFFFFFF;
    uint32_t seen = 0;
    BitFields fields;
    for (int i = 0; i < 4; ++i) {
        if (i < 3 && masks[i] == 0)
            refuse("a colour without bits in its bit field");
        if (masks[i] > limit)
            refuse("a bit field beyond the pixel's bits");
        // `seen` gathers the masks accepted so far, so each is held against all before it. A
        // missing alpha is 0 and passes this and the checks around it.
        if ((seen & masks[i]) != 0)
            refuse("bit fields that overlap");
        seen |= masks[i];
        fields.channels[i] = Channel::of(masks[i]);
    }
    fields.alpha = masks[3] != 0;
    return fields;
}

// Only pixels of 16 bits and more are bit fields; palettes have none.
BitFields fields_of(const Header& h)
{
    return h.bit_count >= 16 ? bit_fields_of(h) : BitFields{};
}

int bands_of(const BitFields& fields)
{
    return fields.alpha ? 4 : 3;
}

// Reads one picture, once: the constructor makes the checks that need no pixels, and read then
// moves the result out, which is why it can be called only on a temporary or a moved Reader. The
// bytes are viewed, not copied, and must outlive it.
class Reader {
public:
    Reader(std::string_view bytes, uint64_t max_pixels, uint64_t max_bytes)
        : bytes_(bytes), h_(read_header(bytes))
    {
        // 64-bit, as both sides may be near 2^31. The limits come before anything of the picture's
        // size is allocated, since a header of a few bytes can claim any size.
        const uint64_t pixels = static_cast<uint64_t>(h_.width) * h_.height;
        if (pixels > max_pixels)
            refuse("a picture of " + std::to_string(h_.width) + "x" + std::to_string(h_.height) +
                   " pixels is larger than the limit");
        fields_ = fields_of(h_);
        picture_.width = h_.width;
        picture_.height = h_.height;
        picture_.bands = bands_of(fields_);
        if (pixels * static_cast<uint64_t>(picture_.bands) > max_bytes)
            refuse("a picture of " + std::to_string(h_.width) + "x" + std::to_string(h_.height) +
                   " pixels needs more memory than is allowed");
        // Must come before the next check, which needs palette_end_ to tell that the pixels do not
        // begin inside the header, masks or palette.
        read_palette();
        if (h_.pixel_offset < palette_end_ || h_.pixel_offset >= bytes_.size())
            refuse("the pixels begin at " + std::to_string(h_.pixel_offset) + ", outside the file's pixel area");
        // Compressed rows are bounded by the limits alone: a skip or a row's
        // end in a few bytes may leave most of the picture undrawn.
        if (!h_.rle())
            check_rows_size();
    }

    BmpPicture read() &&
    {
        // For compressed pictures the constructor has not compared this size with the file's, so
        // here the limits alone bound the allocation.
        picture_.pixels.assign(static_cast<size_t>(h_.width) * h_.height * static_cast<size_t>(picture_.bands), 0);
        if (h_.rle()) {
            read_rle();
        } else {
            for (uint32_t row = 0; row < h_.height; ++row)
                read_row(row);
        }
        return std::move(picture_);
    }

private:
    // Fills palette_ for pictures of 8 bits and fewer; deeper ones have no palette to look up, and
    // palette_end_ stays where the header and masks end.
    void read_palette()
    {
        palette_end_ = h_.after_header;
        if (h_.bit_count > 8)
            return;
        const uint32_t most = 1u << h_.bit_count;
        uint32_t count = h_.colours_used == 0 ? most : h_.colours_used;
        // OS/2 headers do not say how many colours there are: as many as
        // fit before the pixels.
        if (h_.header_size == 12 || h_.header_size == 16) {
            // For a 12-byte header the palette begins at 26: pixels at 74 leave 48 bytes, so 16
            // colours of 3 bytes. Pixels that begin too early leave no room instead of wrapping
            // below zero.
            const uint64_t room = h_.pixel_offset > h_.after_header ? h_.pixel_offset - h_.after_header : 0;
            count = static_cast<uint32_t>(std::min<uint64_t>(most, room / h_.palette_entry));
        }
        // Bounds count to 256 at most before it sizes the palette and enters the sum below.
        if (count > most)
            refuse("a palette of " + std::to_string(count) + " colours for " + std::to_string(h_.bit_count) +
                   " bits a pixel");
        palette_end_ = h_.after_header + count * h_.palette_entry;
        if (palette_end_ > bytes_.size())
            refuse("the palette is cut short");
        palette_.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = h_.after_header + i * h_.palette_entry;
            // The file has blue, green, red; palette_ holds red, green, blue, the order of the
            // output. A fourth byte is skipped.
            palette_[i] = {static_cast<uint8_t>(bytes_[at + 2]), static_cast<uint8_t>(bytes_[at + 1]),
                           static_cast<uint8_t>(bytes_[at])};
        }
    }

    // Bytes of a row in the file, filled up to a multiple of 4: 3 pixels of 24 bits are 72 bits,
    // (72 + 31) / 32 = 3 words, so 12 bytes for 9 of colour.
    uint64_t stride() const { return (static_cast<uint64_t>(h_.width) * h_.bit_count + 31) / 32 * 4; }

    // read_row indexes the file without checks of its own and relies on this one. The last row
    // must have its padding too.
    void check_rows_size() const
    {
        if (h_.pixel_offset + stride() * h_.height > bytes_.size())
            refuse("the pixels are cut short");
    }

    uint8_t* out_row(uint32_t file_row)
    {
        // Rows run from the bottom unless top_down is set: in a picture of 10 rows, file row 0
        // lands in row 9.
        const uint32_t top_row = h_.top_down ? file_row : h_.height - 1 - file_row;
        return picture_.pixels.data() +
               static_cast<size_t>(top_row) * h_.width * static_cast<size_t>(picture_.bands);
    }

    // The index is checked for each pixel because a palette may hold fewer colours than the bits
    // can name. Three bytes are written, matching the 3 bands of palette pictures.
    void put_index(uint8_t* out, uint32_t index)
    {
        if (index >= palette_.size())
            refuse("a pixel refers to colour " + std::to_string(index) + " of a palette of " +
                   std::to_string(palette_.size()));
        const auto& colour = palette_[index];
        out[0] = colour[0], out[1] = colour[1], out[2] = colour[2];
    }

    void read_row(uint32_t file_row)
    {
        const auto* in = reinterpret_cast<const uint8_t*>(bytes_.data()) + h_.pixel_offset + stride() * file_row;
        uint8_t* out = out_row(file_row);
        const int bands = picture_.bands;
        for (uint32_t x = 0; x < h_.width; ++x, out += bands) {
            switch (h_.bit_count) {
            // The leftmost pixel is in the highest bits: at 1 bit pixel 0 is bit 7, and at 4 bits
            // pixel 0 is the upper half of the byte.
            case 1: put_index(out, (in[x / 8] >> (7 - x % 8)) & 1); break;
            case 4: put_index(out, (in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF); break;
            case 8: put_index(out, in[x]); break;
            case 24: out[0] = in[3 * x + 2], out[1] = in[3 * x + 1], out[2] = in[3 * x]; break;
            default: {
                const uint8_t* p = in + static_cast<size_t>(x) * (h_.bit_count / 8);
                uint32_t pixel = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
                if (h_.bit_count == 32)
                    pixel |= static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
                // `bands` is 4 only where alpha has a mask, so no channel without bits is asked
                // for its value.
                for (int b = 0; b < bands; ++b)
                    out[b] = fields_.channels[b].value(pixel);
            }
            }
        }
    }

    uint8_t next_byte()
    {
        if (at_ >= bytes_.size())
            refuse("the compressed pixels are cut short");
        return static_cast<uint8_t>(bytes_[at_++]);
    }

    // Pixels that the data skips keep the palette's first colour.
    void read_rle()
    {
        if (palette_.empty())
            refuse("an empty palette");
        for (uint32_t row = 0; row < h_.height; ++row) {
            uint8_t* out = out_row(row);
            for (uint32_t x = 0; x < h_.width; ++x)
                put_index(out + static_cast<size_t>(x) * 3, 0);
        }
        const bool four = h_.compression == kRle4;
        at_ = h_.pixel_offset;
        uint64_t x = 0, y = 0;
        // Some writers compress each row with its padding, up to a whole
        // word of pixels; those pixels are dropped.
        const uint64_t padded_width = stride() * 8 / static_cast<uint64_t>(h_.bit_count);
        auto draw = [&](uint32_t index) {
            if (y >= h_.height || x >= padded_width)
                refuse("compressed pixels beyond the picture");
            // Pixels in the padding move x on but are not looked up, so an index outside the
            // palette does no harm there.
            if (x < h_.width)
                put_index(out_row(static_cast<uint32_t>(y)) + x * 3, index);
            ++x;
        };
        for (;;) {
            // Data that end before the last row has ended reach next_byte instead, which refuses
            // them.
            if (at_ >= bytes_.size() && y >= h_.height)
                return;  // the last row ended; the end marker is missing
            const uint8_t count = next_byte();
            const uint8_t value = next_byte();
            if (count > 0) {
                // A run repeats its value count times. With 4 bits the two halves alternate, upper
                // first: count 5 and value 0x12 draw 1, 2, 1, 2, 1.
                for (int i = 0; i < count; ++i)
                    draw(four ? (i % 2 ? value & 0xF : value >> 4) : value);
            } else if (value == 0) {
                x = 0, ++y;
            } else if (value == 1) {
                return;
            } else if (value == 2) {
                // A skip moves right and then on by whole rows, keeping the column. Landing
                // exactly on either edge is allowed; drawing there is what draw refuses.
                x += next_byte();
                y += next_byte();
                if (x > padded_width || y > h_.height)
                    refuse("a compressed skip beyond the picture");
            } else {
                // Values from 3 up announce that many literal pixels. Five pixels of 4 bits take 3
                // bytes and one of padding; without reading that byte, every later pair would be
                // out of step.
                const int bytes = four ? (value + 1) / 2 : value;
                uint8_t byte = 0;
                for (int i = 0; i < value; ++i) {
                    if (!four) {
                        draw(next_byte());
                    } else {
                        if (i % 2 == 0)
                            byte = next_byte();
                        draw(i % 2 ? byte & 0xF : byte >> 4);
                    }
                }
                if (bytes % 2)
                    next_byte();  // runs are padded to a whole word
            }
        }
    }

    std::string_view bytes_;
    Header h_;
    BitFields fields_;
    std::vector<std::array<uint8_t, 3>> palette_;
    // Offset of the first byte after the header, masks and palette.
    size_t palette_end_ = 0;
    // The next compressed byte; next_byte moves it.
    size_t at_ = 0;
    BmpPicture picture_;
};

void put_u16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
}

void put_u32(std::string& out, uint32_t v)
{
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

}  // namespace

// Dimensions and bands without pixels, for which the header and any masks after it are enough. The
// pixel format is still checked, but no limits are applied and neither the palette nor the pixel
// data are looked at.
BmpPicture read_bmp_size(std::string_view header_bytes)
{
    const Header h = read_header(header_bytes);
    BmpPicture size;
    size.width = h.width;
    size.height = h.height;
    size.bands = bands_of(fields_of(h));
    return size;
}

BmpPicture read_bmp(std::string_view bytes, uint64_t max_pixels, uint64_t max_bytes)
{
    return Reader(bytes, max_pixels, max_bytes).read();
}

// Takes rows from the top, packed without padding, with red first. Three bands become 24 bits
// under a 40-byte header; four need the 108-byte one, whose masks declare the alpha.
std::string write_bmp(uint32_t width, uint32_t height, int bands, const uint8_t* pixels)
{
    if (bands != 3 && bands != 4)
        throw ImageError("BMP: " + std::to_string(bands) + " bands cannot be written");
    const bool alpha = bands == 4;
    const uint32_t header_size = alpha ? 108 : 40;
    const uint64_t stride = (static_cast<uint64_t>(width) * (alpha ? 32 : 24) + 31) / 32 * 4;
    const uint64_t image_size = stride * height;
    const uint64_t file_size = 14 + header_size + image_size;
    // The format stores the sides as signed and the file size as unsigned 32-bit numbers. The sums
    // above are 64-bit and do not overflow for sides that pass here.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || file_size > UINT32_MAX)
        throw ImageError("BMP: a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels cannot be written");
    std::string out;
    out.reserve(static_cast<size_t>(file_size));
    out += "BM";
    put_u32(out, static_cast<uint32_t>(file_size));
    put_u32(out, 0);
    put_u32(out, 14 + header_size);
    put_u32(out, header_size);
    put_u32(out, width);
    put_u32(out, height);  // positive: rows from the bottom, as every reader expects
    put_u16(out, 1);
    put_u16(out, alpha ? 32 : 24);
    put_u32(out, alpha ? kBitFields : kRgb);
    put_u32(out, static_cast<uint32_t>(image_size));
    put_u32(out, 2835);  // 72 dots an inch
    put_u32(out, 2835);
    put_u32(out, 0);
    put_u32(out, 0);
    if (alpha) {
        // In the order red, green, blue, alpha. Stored low byte first, they describe the bytes
        // blue, green, red, alpha that the loop below writes.
        for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            put_u32(out, mask);
        put_u32(out, 0x73524742);  // 'sRGB'
        // Completes the 108 bytes: 40, then 16 of masks, 4 of colour space and these 48.
        out.append(36 + 12, '\0');  // end points and gammas, unused with sRGB
    }
    const size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(bands);
    // Tests y before lowering it, so that the unsigned counter runs from height - 1 down to 0 and
    // stops.
    for (uint32_t y = height; y-- > 0;) {
        const uint8_t* in = pixels + static_cast<size_t>(y) * row_bytes;
        for (uint32_t x = 0; x < width; ++x, in += bands) {
            out.push_back(static_cast<char>(in[2]));
            out.push_back(static_cast<char>(in[1]));
            out.push_back(static_cast<char>(in[0]));
            if (alpha)
                out.push_back(static_cast<char>(in[3]));
        }
        // Fills the row to its stride: 3 bytes for a width of 3 at 24 bits, none with alpha.
        out.append(static_cast<size_t>(stride) - row_bytes, '\0');
    }
    return out;
}

}  // namespace tobelin
