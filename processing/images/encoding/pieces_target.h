// A libvips target that keeps what an encoder writes in the pieces of an
// EncodedBytes: a large output is held once, never copied into one string.
// It can seek and read back, as the TIFF encoder does to finish its
// directories.
#pragma once

#include <vips/vips8>

#include "processing/images/base/encoded_bytes.h"

namespace tobelin {

class PiecesTarget {
public:
    PiecesTarget();
    PiecesTarget(const PiecesTarget&) = delete;
    PiecesTarget& operator=(const PiecesTarget&) = delete;
    const vips::VTarget& target() const { return target_; }
    EncodedBytes take() { return std::move(bytes_); }

private:
    static gint64 on_write(VipsTargetCustom*, const void* data, gint64 length, PiecesTarget* self);
    static gint64 on_read(VipsTargetCustom*, void* buffer, gint64 length, PiecesTarget* self);
    static gint64 on_seek(VipsTargetCustom*, gint64 offset, int whence, PiecesTarget* self);

    size_t size() const;  // of what was written, every piece but the last full
    void write(const char* data, size_t length);
    size_t read(char* buffer, size_t length);

    EncodedBytes bytes_;
    size_t position_ = 0;
    vips::VTarget target_;
};

}  // namespace tobelin
