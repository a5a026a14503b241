/*
 * Wraps POSIX descriptors for reading sources and writing data. Opening examines the descriptor
 * itself, so type and size belong to the file that was opened, whatever happens to its path later.
 * The loops return error numbers, which callers holding a path turn into a FileError.
 */
#include "processing/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tobelin {

void throw_file_error(const std::string& what, const std::string& path, int error)
{
    throw FileError(what + " '" + path + "': " + std::strerror(error));
}

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int FileDescriptor::close()
{
    // The descriptor is given up before the result is known, so the destructor does not close the
    // number again after a failed close.
    int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
}

FileDescriptor open_source(const std::string& path, struct stat& info)
{
    // Without O_NONBLOCK, a FIFO standing where a file was would hold the
    // run until some other program writes to it.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    FileDescriptor in(::open(path.c_str(), flags | O_NOATIME));
    // The move assignment swaps, so the temporary leaves with -1 and closes nothing; errno from
    // the second open is still intact for the check below.
    if (in.get() < 0 && errno == EPERM)  // O_NOATIME on a file we do not own
        in = FileDescriptor(::open(path.c_str(), flags));
    if (in.get() < 0)
        throw_file_error("Cannot open", path, errno);
    if (::fstat(in.get(), &info) != 0)
        throw_file_error("Cannot examine", path, errno);
    return in;
}

FileDescriptor open_file_for_reading(const std::string& path, struct stat* info)
{
    struct stat own;
    struct stat& examined = info ? *info : own;
    FileDescriptor in = open_source(path, examined);
    if (!S_ISREG(examined.st_mode))
        throw FileError("Cannot read '" + path + "': not a regular file");
    return in;
}

// On an error `done` still counts the bytes that arrived before it.
int read_fully(int fd, char* data, size_t size, size_t& done)
{
    done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int write_fully(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may take only part: of 10 bytes with 4 taken, the next round starts 4 further on
        // with 6 left.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

std::string read_file_start(const std::string& path, size_t limit)
{
    struct stat info;
    FileDescriptor in = open_file_for_reading(path, &info);
    // A file of 10 bytes with a limit of 4 gives 4; with npos as the limit, the file's size
    // decides.
    std::string bytes(std::min(static_cast<size_t>(info.st_size), limit), '\0');
    size_t done = 0;
    if (int error = read_fully(in.get(), bytes.data(), bytes.size(), done))
        throw_file_error("Cannot read", path, error);
    // Cuts the unread zeros off when the file shrank after it was examined.
    bytes.resize(done);
    return bytes;
}

std::string read_file_bytes(const std::string& path)
{
    return read_file_start(path, std::string::npos);
}

}  // namespace tobelin
