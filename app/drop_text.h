// The texts that a drop of files delivers: the drop text made from the
// dropped paths, splitting it again, and decoding the percent-escapes of
// file:// URIs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tobelin {

// The drop text of these paths: each path that holds white space enclosed in
// one pair of braces, every other path exactly as it is, joined by spaces.
std::string drop_text_of(const std::vector<std::string>& paths);

// Every non-overlapping match of "\{.*?\}|\S+" (the dot stopping at a line
// feed, \s being the 29 white-space characters), with the braces at both ends
// of each match removed; empty results are left out.
std::vector<std::string> parse_dnd_paths(std::string_view drop_text);

// Decodes %XX escapes as the bytes of UTF-8 text: "caf%C3%A9" is "café".
// Where the bytes are not UTF-8, each stands for one character U+0000-U+00FF.
std::string unquote_uri(std::string_view uri);

}  // namespace tobelin
