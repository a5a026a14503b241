// jpegli's JPEG compressor, one picture at a time, behind calls that throw
// ImageError with jpegli's own words. jpegli reports a failure by calling
// error_exit, which must not return: it jumps back to the call of ours that
// was running, whose frame holds nothing that needs destroying.
#pragma once

#include <memory>
#include <string_view>

#include "processing/images/base/encoded_bytes.h"
#include "processing/images/base/image_error.h"

namespace tobelin {

struct JpegSettings {
    int width = 0, height = 0;
    // 1: grey; 3: RGB, stored as YCbCr; 4: CMYK, stored inverted as Adobe's
    // encoders store it.
    int components = 3;
    // The 3 components are YCbCr already, as JFIF defines it: stored as
    // they come, with one table for all.
    bool ycbcr_given = false;
    int quality = 75;  // 0 to 100, as the window offers it
    bool subsample_chroma = true;  // colour at half resolution both ways
    int progressive_level = 0;     // 0: sequential
    bool optimise_coding = false;  // Huffman tables made for this picture
    bool adaptive_quantisation = false;
    // The tables of the JPEG standard, scaled by the quality as libjpeg
    // scales them, instead of jpegli's own.
    bool standard_tables = false;
};

class JpegliCompressor {
public:
    // Ready for the markers, then the rows. No header is written for the
    // colour space: the caller writes the JFIF or Adobe marker it needs.
    explicit JpegliCompressor(const JpegSettings& settings);
    ~JpegliCompressor();
    JpegliCompressor(const JpegliCompressor&) = delete;
    JpegliCompressor& operator=(const JpegliCompressor&) = delete;

    // A whole marker segment's payload, written where the call comes: all
    // markers before the first row.
    void write_marker(int marker, std::string_view payload);
    // `count` rows of width x components samples, top to bottom.
    void write_rows(unsigned char* const* rows, int count);
    EncodedBytes finish();

    // jpegli's structures and the output, where its callbacks reach them.
    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace tobelin
