/*
 * Opens sources through open_source, which tries to leave the access time alone, and reads them up
 * to a limit. The size examined at opening fixes the buffer, so bytes added later are not read.
 * Descriptors close themselves on every path, except the one open_file_for_reading hands out.
 */
#include "processing/file_reading.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "processing/file_descriptor.h"

namespace tobelin {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error)
{
    throw FileError(what + " '" + path + "': " + std::strerror(error));
}

// Opens a regular file and tells its size.
FileDescriptor open_regular_file(const std::string& path, off_t& size)
{
    struct stat info;
    FileDescriptor in = open_source(path, info);
    if (!S_ISREG(info.st_mode))
        fail("Cannot read", path, EISDIR);
    size = info.st_size;
    return in;
}

}  // namespace

FileDescriptor open_source(const std::string& path, struct stat& info)
{
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME));
    // O_NOATIME is refused with EPERM on files of another owner, so the second try does without it
    // and the access time may then change.
    if (in.get() < 0 && errno == EPERM)
        in = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        fail("Cannot open", path, errno);
    if (::fstat(in.get(), &info) != 0)
        fail("Cannot examine", path, errno);
    return in;
}

int open_file_for_reading(const std::string& path)
{
    off_t size;
    // release() empties the owner, so its destructor leaves the descriptor open for the caller.
    return open_regular_file(path, size).release();
}

std::string read_file_bytes(const std::string& path)
{
    return read_file_start(path, std::string::npos);
}

std::string read_file_start(const std::string& path, size_t limit)
{
    off_t size;
    FileDescriptor in = open_regular_file(path, size);
    std::string bytes;
    // With npos as the limit this is the whole examined size.
    bytes.resize(std::min(static_cast<size_t>(size), limit));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(in.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal interrupted the call before any byte came; the same place is tried again.
            if (errno == EINTR)
                continue;
            fail("Cannot read", path, errno);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    // The end may come early if the file shrank, so only the bytes read are kept.
    bytes.resize(done);
    return bytes;
}

}  // namespace tobelin
