// Reading source files; failures throw FileError.
#pragma once

#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include "processing/file_descriptor.h"

namespace tobelin {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens `path` for reading, leaving its access time as it was where the
// system lets us, and examines what it opened into `info`.
FileDescriptor open_source(const std::string& path, struct stat& info);

// Reads a whole regular file.
std::string read_file_bytes(const std::string& path);

// Reads at most `limit` bytes from the start of a file.
std::string read_file_start(const std::string& path, size_t limit);

// Opens a regular file for reading, leaving its access time as it was where
// the system lets us; the caller closes the descriptor.
int open_file_for_reading(const std::string& path);

}  // namespace tobelin
