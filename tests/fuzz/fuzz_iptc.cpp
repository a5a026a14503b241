// Fuzzes the walk over an IPTC block from raw bytes: it never reads beyond
// them, and what it keeps is whole datasets, which it keeps again as they
// are, bare or wrapped as a JPEG's or a TIFF's block.
#include <cstdint>
#include <string>
#include <string_view>

#include "processing/images/encoding/iptc_credits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string credits = tobelin::iptc_credits(std::string_view(reinterpret_cast<const char*>(data), size));
    if (credits.empty())
        return 0;
    if (tobelin::iptc_credits(credits) != credits ||
        tobelin::iptc_credits(tobelin::photoshop_iptc_block(credits)) != credits ||
        tobelin::iptc_credits(tobelin::tiff_iptc_block(credits)) != credits)
        __builtin_trap();
    return 0;
}
