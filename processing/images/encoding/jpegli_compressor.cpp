#include "processing/images/encoding/jpegli_compressor.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "lib/jpegli/encode.h"

namespace tobelin {
namespace {

// The output grows in pieces: small for the usual web picture, up to a
// mebibyte for a large one.
constexpr size_t kFirstPiece = size_t{64} << 10;
constexpr size_t kLargestPiece = size_t{1} << 20;

}  // namespace

// Stays at one address for the compressor's whole life, since cinfo keeps pointers to errors, to
// destination and to the State itself.
struct JpegliCompressor::State {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    std::jmp_buf jump{};
    // Kept here and not in a callback's frame, because fail reads it after the jump has left those
    // frames.
    char message[JMSG_LENGTH_MAX] = {};
    // Our own failure inside a callback, told to jpegli as its own.
    const char* own_failure = nullptr;
    std::vector<std::string> pieces;
    bool created = false;
};

namespace {

using State = JpegliCompressor::State;

State& state_of(j_common_ptr cinfo)
{
    return *static_cast<State*>(cinfo->client_data);
}

[[noreturn]] void on_error(j_common_ptr cinfo)
{
    State& s = state_of(cinfo);
    if (s.own_failure) {
        std::snprintf(s.message, sizeof s.message, "%s", s.own_failure);
    } else {
        (*cinfo->err->format_message)(cinfo, s.message);
    }
    std::longjmp(s.jump, 1);
}

// Warnings change nothing in what is written; nothing goes to stderr.
void on_message(j_common_ptr) {}

void next_piece(j_compress_ptr cinfo)
{
    State& s = state_of(reinterpret_cast<j_common_ptr>(cinfo));
    bool failed = false;
    try {
        // Pieces double from 64 KiB: 64, 128, 256, 512, then 1024 KiB each, so 3 MiB of output
        // takes seven. The last piece still has its full size here, as only term_destination trims
        // it.
        const size_t size = s.pieces.empty() ? kFirstPiece : std::min(s.pieces.back().size() * 2, kLargestPiece);
        s.pieces.emplace_back(size, '\0');
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    // Outside the handler: the jump leaves this frame.
    if (failed) {
        s.own_failure = "Out of memory for the encoded picture";
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    cinfo->dest->next_output_byte = reinterpret_cast<JOCTET*>(s.pieces.back().data());
    cinfo->dest->free_in_buffer = s.pieces.back().size();
}

void init_destination(j_compress_ptr cinfo)
{
    next_piece(cinfo);
}

boolean empty_output_buffer(j_compress_ptr cinfo)
{
    // By libjpeg's convention the whole buffer counts as full here, whatever free_in_buffer says,
    // so the piece is left untrimmed. TRUE tells jpegli to go on without suspending.
    next_piece(cinfo);
    return TRUE;
}

void term_destination(j_compress_ptr cinfo)
{
    State& s = state_of(reinterpret_cast<j_common_ptr>(cinfo));
    // Cuts the unused tail: 100 KiB of output fills the 64 KiB piece and leaves 92 KiB of the 128
    // KiB one free, which shrinks to 36.
    s.pieces.back().resize(s.pieces.back().size() - cinfo->dest->free_in_buffer);
}

// Runs `step` where jpegli may jump back to: false when it failed. Nothing
// in this frame or in `step`'s needs destroying, so the jump skips nothing.
template <class Step>
bool guarded(State& s, const Step& step)
{
    // The jump is valid only while this frame is active, so each call sets it anew.
    if (setjmp(s.jump) != 0)
        return false;
    step();
    return true;
}

[[noreturn]] void fail(const State& s)
{
    // A message such as "x.cc:12: Bad size" is shown as "Bad size"; one without a source position
    // is kept whole.
    std::string_view text = s.message;
    // jpegli's messages open with its source file and line.
    if (const size_t source = text.find(".cc:"); source != std::string_view::npos)
        if (const size_t colon = text.find(": ", source); colon != std::string_view::npos)
            text.remove_prefix(colon + 2);
    throw ImageError("The JPEG encoder failed: " + std::string(text));
}

}  // namespace

JpegliCompressor::JpegliCompressor(const JpegSettings& settings) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.cinfo.err = jpegli_std_error(&s.errors);
    s.errors.error_exit = on_error;
    s.errors.output_message = on_message;
    s.cinfo.client_data = &s;
    s.destination.init_destination = init_destination;
    s.destination.empty_output_buffer = empty_output_buffer;
    s.destination.term_destination = term_destination;
    const bool started = guarded(s, [&s, &settings] {
        jpeg_compress_struct* cinfo = &s.cinfo;
        jpegli_create_compress(cinfo);
        s.created = true;
        cinfo->dest = &s.destination;
        cinfo->image_width = static_cast<JDIMENSION>(settings.width);
        cinfo->image_height = static_cast<JDIMENSION>(settings.height);
        cinfo->input_components = settings.components;
        cinfo->in_color_space = settings.components == 1 ? JCS_GRAYSCALE
                                : settings.components == 4 ? JCS_CMYK
                                : settings.ycbcr_given     ? JCS_UNKNOWN
                                                           : JCS_RGB;
        if (settings.standard_tables)
            jpegli_use_standard_quant_tables(cinfo);
        jpegli_set_defaults(cinfo);
        // Before the tables: jpegli makes them for the sampling it finds,
        // coarser for colour at half resolution.
        if (settings.components == 3 && !settings.ycbcr_given) {
            const int h = settings.subsample_chroma ? 2 : 1;
            cinfo->comp_info[0].h_samp_factor = h;
            cinfo->comp_info[0].v_samp_factor = h;
        }
        if (settings.standard_tables)
            jpegli_set_quality(cinfo, settings.quality, TRUE);
        else
            jpegli_set_distance(cinfo, jpegli_quality_to_distance(settings.quality), TRUE);
        jpegli_enable_adaptive_quantization(cinfo, settings.adaptive_quantisation ? TRUE : FALSE);
        jpegli_set_progressive_level(cinfo, settings.progressive_level);
        cinfo->optimize_coding = settings.optimise_coding ? TRUE : FALSE;
        cinfo->write_JFIF_header = FALSE;
        cinfo->write_Adobe_marker = FALSE;
        jpegli_start_compress(cinfo, TRUE);
    });
    if (!started)
        fail(s);
}

JpegliCompressor::~JpegliCompressor()
{
    State& s = *state_;
    // Freeing reports no failure; were one to jump here, there would be
    // nothing left to do but go on.
    if (s.created)
        guarded(s, [&s] { jpegli_destroy_compress(&s.cinfo); });
}

// Allowed only between the constructor and the first write_rows. The payload excludes the marker's
// code and length, which jpegli writes.
void JpegliCompressor::write_marker(int marker, std::string_view payload)
{
    State& s = *state_;
    if (!guarded(s, [&s, marker, payload] {
            jpegli_write_marker(&s.cinfo, marker, reinterpret_cast<const JOCTET*>(payload.data()),
                                static_cast<unsigned int>(payload.size()));
        }))
        fail(s);
}

// All calls together must give exactly the height set in the constructor; jpegli_finish_compress
// fails when rows are lacking.
void JpegliCompressor::write_rows(unsigned char* const* rows, int count)
{
    State& s = *state_;
    if (!guarded(s, [&s, rows, count] {
            JDIMENSION done = 0;
            // jpegli may take fewer rows than offered, so the rest are offered again.
            while (done < static_cast<JDIMENSION>(count))
                done += jpegli_write_scanlines(&s.cinfo, const_cast<JSAMPARRAY>(rows) + done,
                                               static_cast<JDIMENSION>(count) - done);
        }))
        fail(s);
}

EncodedBytes JpegliCompressor::finish()
{
    State& s = *state_;
    if (!guarded(s, [&s] { jpegli_finish_compress(&s.cinfo); }))
        fail(s);
    EncodedBytes bytes;
    // Taken only after jpegli_finish_compress has flushed the output and had the last piece
    // trimmed. The reservation stays empty here.
    bytes.pieces = std::move(s.pieces);
    return bytes;
}

}  // namespace tobelin
