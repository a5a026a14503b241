// Fuzzes the join of an animation's pieces from raw bytes: a first byte
// that picks GIF (even) or WebP (odd), then pieces, each after its length
// in two bytes (little-endian). The join reads only within the pieces,
// and what it makes of sound pieces ends as its format must. A WebP's
// first piece is also cut where its frames allow, and each run read back.
#include <cstdint>
#include <string>
#include <vector>

#include "processing/images/animation/animation_join.h"
#include "processing/images/formats/webp_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool gif = data[0] % 2 == 0;
    std::vector<std::string> pieces;
    for (size_t at = 1; at + 2 <= size && pieces.size() < 8;) {
        const size_t length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        const size_t taken = std::min(length, size - at);
        pieces.emplace_back(reinterpret_cast<const char*>(data + at), taken);
        at += taken;
    }
    if (!gif && !pieces.empty()) {
        try {
            const tobelin::WebpAnimationCuts cuts(pieces[0]);
            if (cuts.opaque_canvas(0, cuts.frames()).size() != static_cast<size_t>(cuts.frames()))
                __builtin_trap();
            const std::vector<int>& starts = cuts.starts();
            for (size_t i = 0; i < starts.size(); ++i) {
                const int end = i + 1 < starts.size() ? starts[i + 1] : cuts.frames();
                const tobelin::WebpAnimationCuts run(cuts.run(starts[i], end));
                if (run.frames() != end - starts[i] || run.starts().empty() || run.starts()[0] != 0)
                    __builtin_trap();
            }
        } catch (const tobelin::ImageError&) {
        }
    }
    try {
        const std::string joined = gif ? tobelin::join_gif_pieces(pieces) : tobelin::join_webp_pieces(pieces);
        const bool ends_well = gif ? !joined.empty() && joined.back() == '\x3B'
                                   : joined.size() >= 12 && joined.compare(0, 4, "RIFF") == 0;
        if (!ends_well)
            __builtin_trap();
    } catch (const tobelin::ImageError&) {
    }
    return 0;
}
