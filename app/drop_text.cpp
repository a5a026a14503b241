/*
 * Joins dropped paths into one text, splits such a text back into paths, and decodes
 * percent-escapes. drop_text_of and parse_dnd_paths form a pair: the braces that the first puts
 * around a path with white space are taken off by the second, and both judge white space with
 * is_white_space, so they must change together. The escape decoding stands apart and shares only
 * the UTF-8 helpers.
 */
#include "app/drop_text.h"

#include <algorithm>

#include <unicode/utf8.h>

#include "processing/unicode_text.h"

namespace tobelin {

std::string drop_text_of(const std::vector<std::string>& paths)
{
    std::string text;
    for (const std::string& path : paths) {
        if (!text.empty())
            text += ' ';
        const std::u32string chars = decode_utf8(path);
        if (std::any_of(chars.begin(), chars.end(), is_white_space))
            text += "{" + path + "}";
        else
            text += path;
    }
    return text;
}

std::vector<std::string> parse_dnd_paths(std::string_view drop_text)
{
    const std::u32string text = decode_utf8(drop_text);
    const size_t n = text.size();
    std::vector<std::string> paths;
    size_t i = 0;
    while (i < n) {
        size_t end = i;  // one past the match
        // A brace with no partner before the line feed leaves end at i, so the word rule below
        // takes over: "{a b" yields "a" and "b".
        if (text[i] == U'{') {
            for (size_t j = i + 1; j < n && text[j] != U'\n'; ++j) {
                if (text[j] == U'}') {
                    end = j + 1;
                    break;
                }
            }
        }
        if (end == i && !is_white_space(text[i])) {
            while (end < n && !is_white_space(text[end]))
                ++end;
        }
        if (end == i) {
            ++i;  // white space between matches
            continue;
        }
        size_t first = i;
        size_t last = end;
        while (first < last && (text[first] == U'{' || text[first] == U'}'))
            ++first;
        while (last > first && (text[last - 1] == U'{' || text[last - 1] == U'}'))
            --last;
        // A match of braces alone, such as "{}", shrinks to nothing and is skipped, yet i still
        // moves past it.
        if (first < last)
            paths.push_back(encode_utf8(std::u32string_view(text).substr(first, last - first)));
        i = end;
    }
    return paths;
}

namespace {

int hex_value(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A' + 10);
    return -1;
}

bool is_valid_utf8(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    // U8_NEXT advances i itself and sets c negative on a malformed sequence.
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

}  // namespace

std::string unquote_uri(std::string_view uri)
{
    const std::u32string chars = decode_utf8(uri);
    // A text of characters up to U+00FF may be raw bytes that were never
    // decoded; otherwise it is already text.
    bool bytes_as_chars = true;
    for (char32_t c : chars)
        bytes_as_chars = bytes_as_chars && c <= 0xFF;

    std::string bytes;
    for (size_t i = 0; i < chars.size(); ++i) {
        // The bound check leaves a cut-off escape at the end, such as "%4", as plain characters;
        // "%C3" gives 12 * 16 + 3 = 195.
        int high = i + 2 < chars.size() && chars[i] == U'%' ? hex_value(chars[i + 1]) : -1;
        int low = high >= 0 ? hex_value(chars[i + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (bytes_as_chars) {
            bytes += static_cast<char>(chars[i]);
        } else {
            bytes += encode_utf8(std::u32string_view(&chars[i], 1));
        }
    }
    if (is_valid_utf8(bytes))
        return bytes;
    // Where char is signed, byte E9 widens to FFFFFFE9; the mask brings it back to U+00E9.
    std::u32string latin1(bytes.begin(), bytes.end());
    for (char32_t& c : latin1)
        c &= 0xFF;
    return encode_utf8(latin1);
}

}  // namespace tobelin
