// Plain file operations of the writer; failures throw FileError.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "processing/files/file_io.h"
#include "processing/output_names.h"

namespace tobelin {

// Copies the bytes of `src_path`, creating or replacing the destination,
// then gives the copy the source's access and modification times and its
// permission bits.
void copy_file_with_times(const std::string& src_path, const DestinationPath& dst_path);

// Creates or replaces the destination with `bytes` made from `src_path`.
void write_file_bytes(const DestinationPath& dst_path, const std::vector<std::string>& pieces,
                      const std::string& src_path);

}  // namespace tobelin
