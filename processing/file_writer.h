// Writes one output file: a rewritten image's bytes, or a copy. An image
// whose rewrite failed is reported on standard output and copied.
#pragma once

#include <optional>
#include <string>

#include "processing/image_library.h"
#include "processing/output_names.h"

namespace tobelin {

// `rewritten` is the outcome of an image's rewrite, made beforehand; a file
// that is not rewritten has none and is copied. When the rewrite failed, or
// its bytes cannot be written, the console line goes out and the source is
// copied instead. Failures of the copy and of the line propagate.
void write_output_file(const std::string& src_path, const DestinationPath& dst_path,
                       const std::optional<Rewritten>& rewritten);

// The line "画像処理エラー: " + description; dropped when there is no
// standard output.
void write_console_line(const std::string& description);

}  // namespace tobelin
