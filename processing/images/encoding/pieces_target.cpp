/*
 * Collects an encoder's output in pieces of 1 MiB and serves it to libvips as a target that can
 * seek and read back. Signals from libvips reach the static handlers, which pass the call on to
 * write and read or set position_, the one cursor that writing, reading and seeking share. The
 * total length is stored nowhere: it is worked out from the pieces, which holds only while every
 * piece but the last is full.
 */
#include "processing/images/encoding/pieces_target.h"

#include <algorithm>
#include <cstdio>

namespace tobelin {
namespace {

// Every piece but the last is full, so a position names its piece.
constexpr size_t kPiece = 1 << 20;

}  // namespace

PiecesTarget::PiecesTarget() : target_(VIPS_TARGET(vips_target_custom_new()))
{
    // The handlers are given a bare pointer to this object, so it must stay at its address for as
    // long as the target can emit signals.
    g_signal_connect(target_.get_target(), "write", G_CALLBACK(on_write), this);
    g_signal_connect(target_.get_target(), "read", G_CALLBACK(on_read), this);
    g_signal_connect(target_.get_target(), "seek", G_CALLBACK(on_seek), this);
}

size_t PiecesTarget::size() const
{
    return bytes_.pieces.empty() ? 0 : (bytes_.pieces.size() - 1) * kPiece + bytes_.pieces.back().size();
}

void PiecesTarget::write(const char* data, size_t length)
{
    // A seek beyond the end leaves a hole of zeros, as in a file.
    for (size_t end = size(); end < position_; end = size()) {
        if (bytes_.pieces.empty() || bytes_.pieces.back().size() == kPiece)
            bytes_.pieces.emplace_back().reserve(kPiece);
        std::string& piece = bytes_.pieces.back();
        piece.append(std::min(position_ - end, kPiece - piece.size()), '\0');
    }
    // Each turn handles what fits in one piece, overwriting what is there and extending the piece
    // past its end: with 10 bytes held and the position at 8, writing 5 replaces 2 bytes by 5 and
    // leaves 13.
    while (length > 0) {
        if (position_ == size() && (bytes_.pieces.empty() || bytes_.pieces.back().size() == kPiece))
            bytes_.pieces.emplace_back().reserve(kPiece);
        std::string& piece = bytes_.pieces[position_ / kPiece];
        const size_t at = position_ % kPiece;
        const size_t n = std::min(length, kPiece - at);
        piece.replace(at, std::min(n, piece.size() - at), data, n);
        position_ += n;
        data += n;
        length -= n;
    }
}

size_t PiecesTarget::read(char* buffer, size_t length)
{
    size_t done = 0;
    while (done < length && position_ < size()) {
        const std::string& piece = bytes_.pieces[position_ / kPiece];
        const size_t at = position_ % kPiece;
        const size_t n = std::min(length - done, piece.size() - at);
        std::copy_n(piece.data() + at, n, buffer + done);
        position_ += n;
        done += n;
    }
    return done;
}

gint64 PiecesTarget::on_write(VipsTargetCustom*, const void* data, gint64 length, PiecesTarget* self)
{
    // An exception must not unwind through libvips's C code, so running out of memory becomes an
    // error text and -1.
    try {
        self->write(static_cast<const char*>(data), static_cast<size_t>(length));
        return length;
    } catch (const std::bad_alloc&) {
        vips_error("tobelin", "out of memory for the encoded output");
        return -1;
    }
}

gint64 PiecesTarget::on_read(VipsTargetCustom*, void* buffer, gint64 length, PiecesTarget* self)
{
    return static_cast<gint64>(self->read(static_cast<char*>(buffer), static_cast<size_t>(length)));
}

gint64 PiecesTarget::on_seek(VipsTargetCustom*, gint64 offset, int whence, PiecesTarget* self)
{
    const gint64 base = whence == SEEK_SET   ? 0
                        : whence == SEEK_CUR ? static_cast<gint64>(self->position_)
                        : whence == SEEK_END ? static_cast<gint64>(self->size())
                                             : -1;
    // An unknown whence or a place before the start fails and leaves the position as it was. A
    // place past the end is accepted.
    if (base < 0 || base + offset < 0)
        return -1;
    self->position_ = static_cast<size_t>(base + offset);
    return base + offset;
}

}  // namespace tobelin
