// Writes one output file: images are rewritten, other files copied; an image
// that cannot be rewritten is reported on standard output and copied.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "processing/output_names.h"

namespace tobelin {

void write_output_file(const std::string& src_path, const DestinationPath& dst_path,
                       std::string_view target_ext, std::optional<int> target_width,
                       int quality_val, bool convert_to_webp);

// Writes an image rewritten beforehand: its bytes, or after a failed
// rewrite (or a failed write of the bytes) the console line and the copy.
void write_rewritten_output(const std::string& src_path, const DestinationPath& dst_path,
                            const std::optional<std::string>& bytes, std::string failure);

// The fallback after a failed rewrite: the console line, then the copy.
void report_and_copy(const std::string& description, const std::string& src_path,
                     const DestinationPath& dst_path);

// The line "画像処理エラー: " + description; dropped when there is no
// standard output.
void write_console_line(const std::string& description);

// A one-line description of the exception in flight.
std::string describe_current_exception();

}  // namespace tobelin
