// Text helpers shared by naming, the run and the window: all texts are UTF-8
// and every rule here works on code points, never on bytes.
#pragma once

#include <string>
#include <string_view>

namespace tobelin {

// The 29 white-space characters: general category Zs or bidi class WS, B, S.
bool is_white_space(char32_t c);

// Removes white space from both ends of a UTF-8 text.
std::string trim_white_space(std::string_view text);

// Unicode default full lower-casing (final sigma, no language tailoring).
std::string to_lower(std::string_view text);

// Decodes UTF-8 into code points; a malformed byte becomes U+FFFD.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);

}  // namespace tobelin
