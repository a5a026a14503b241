/*
 * Converts between UTF-8 and code points, and builds trimming and lower-casing on whole
 * characters. Malformed input does not raise an error: it comes out as U+FFFD, so even a text with
 * nothing to trim can change.
 */
#include "processing/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tobelin {

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 ||
           c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string decode_utf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // Advances i past the sequence it read and sets c negative when that is malformed.
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::string encode_utf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        uint8_t buffer[4];
        int32_t n = 0;
        UBool error = false;
        // Reports an error for a value UTF-8 cannot hold, such as a surrogate or one above
        // U+10FFFF.
        U8_APPEND(buffer, n, 4, static_cast<UChar32>(c), error);
        if (error)
            out += "\xEF\xBF\xBD";
        else
            out.append(reinterpret_cast<const char*>(buffer), n);
    }
    return out;
}

std::string trim_white_space(std::string_view text)
{
    std::u32string chars = decode_utf8(text);
    size_t begin = 0;
    size_t end = chars.size();
    while (begin < end && is_white_space(chars[begin]))
        ++begin;
    // Stopping at begin keeps a text of white space alone from running below zero; it ends up
    // empty.
    while (end > begin && is_white_space(chars[end - 1]))
        --end;
    return encode_utf8(std::u32string_view(chars).substr(begin, end - begin));
}

std::string to_lower(std::string_view text)
{
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale makes the result independent of the system's language: "I" becomes "i" under
    // Turkish settings too.
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}  // namespace tobelin
