// The program's one way to the file system's descriptors: the error type,
// an owned descriptor, opening a source without touching its access time,
// and read and write loops that survive interrupted calls.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace tobelin {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "<what> '<path>': <the system's text for error>".
[[noreturn]] void throw_file_error(const std::string& what, const std::string& path, int error);

// Owns one descriptor, so that every path out of a function closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }

    // Closes and returns the error that close() may give (NFS, full disk), or 0.
    int close();

private:
    int fd_;
};

// Opens `path` for reading, leaving its access time as it was where the
// system lets us, and examines what it opened into `info`. Never waits: a
// FIFO or device opens at once, and callers refuse what is not a file.
FileDescriptor open_source(const std::string& path, struct stat& info);

// As open_source, for a regular file only; `info` may be left out.
FileDescriptor open_file_for_reading(const std::string& path, struct stat* info = nullptr);

// Reads until `size` bytes or the end of the file; `done` tells how many
// came. Returns 0, or the error that stopped it.
int read_fully(int fd, char* data, size_t size, size_t& done);

// Writes all of `data`; returns 0, or the error that stopped it.
int write_fully(int fd, const char* data, size_t size);

// At most `limit` bytes from the start of a regular file.
std::string read_file_start(const std::string& path, size_t limit);

// A whole regular file.
std::string read_file_bytes(const std::string& path);

}  // namespace tobelin
