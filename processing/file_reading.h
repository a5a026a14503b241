// Reading source files; failures throw FileError.
#pragma once

#include <stdexcept>
#include <string>

namespace tobelin {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens `path` for reading, leaving its access time as it was where the
// system lets us; returns -1 with errno set when it cannot.
int open_for_reading(const std::string& path);

// Reads a whole regular file.
std::string read_file_bytes(const std::string& path);

// Reads at most `limit` bytes from the start of a file.
std::string read_file_start(const std::string& path, size_t limit);

// Opens a regular file for reading, leaving its access time as it was where
// the system lets us; the caller closes the descriptor.
int open_file_for_reading(const std::string& path);

}  // namespace tobelin
