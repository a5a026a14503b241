// Plain file operations of the writer; failures throw FileError.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "processing/output_names.h"

namespace tobelin {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Copies the bytes of `src_path`, creating or replacing the destination,
// then gives the copy the source's access and modification times and its
// permission bits.
void copy_file_with_times(const std::string& src_path, const DestinationPath& dst_path);

// Creates or replaces the destination with `bytes` made from `src_path`.
void write_file_bytes(const DestinationPath& dst_path, std::string_view bytes,
                      const std::string& src_path);

// Reads a whole file.
std::string read_file_bytes(const std::string& path);

// Reads at most `limit` bytes from the start of a file.
std::string read_file_start(const std::string& path, size_t limit);

// Opens a regular file for reading, leaving its access time as it was where
// the system lets us; the caller closes the descriptor.
int open_file_for_reading(const std::string& path);

}  // namespace tobelin
