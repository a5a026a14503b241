#include "processing/file_copy.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "processing/file_descriptor.h"
#include "processing/path_text.h"

namespace tobelin {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error)
{
    throw FileError(what + " '" + path + "': " + std::strerror(error));
}

// The output name is one name inside the output folder: it never reaches
// another folder, whatever the base name held.
std::string checked_destination(const DestinationPath& dst_path)
{
    if (!is_name_inside_folder(dst_path.file_name))
        throw FileError("Invalid file name '" + dst_path.file_name + "' in the output folder");
    return dst_path.text();
}

// Truncating the source itself would destroy it: that happens only when a
// listed file lies in an output folder that this run writes into again.
void refuse_source_as_destination(const std::string& src, const std::string& dst)
{
    struct stat src_info, dst_info;
    if (::stat(dst.c_str(), &dst_info) == 0 && ::stat(src.c_str(), &src_info) == 0 &&
        src_info.st_dev == dst_info.st_dev && src_info.st_ino == dst_info.st_ino)
        throw FileError("Cannot write '" + dst + "': it is the source file itself");
}

FileDescriptor open_destination(const std::string& path, mode_t mode)
{
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    FileDescriptor fd(::open(path.c_str(), flags, mode));
    if (fd.get() < 0 && errno == EACCES) {
        // An earlier output of the same name may be read-only, copied from a
        // read-only source: it is replaced like any other.
        struct stat info;
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::chmod(path.c_str(), S_IRUSR | S_IWUSR) == 0)
            fd = FileDescriptor(::open(path.c_str(), flags, mode));
    }
    if (fd.get() < 0)
        fail("Cannot create", path, errno);
    return fd;
}

void write_all(int fd, const char* data, size_t size, const std::string& path)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot write", path, errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void copy_bytes(int from, int to, off_t size, const std::string& src, const std::string& dst)
{
    off_t done = 0;
    while (done < size) {
        ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size - done, 0);
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            n = ::sendfile(to, from, nullptr, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot copy to", dst, errno);
        }
        if (n == 0)
            break;  // the source shrank while we copied
        done += n;
    }
    // A file that grew while we copied, or one whose size stat cannot tell
    // (a pipe or /proc entry), is read to its end.
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot read", src, errno);
        }
        if (n == 0)
            break;
        write_all(to, buffer, static_cast<size_t>(n), dst);
    }
}

}  // namespace

void copy_file_with_times(const std::string& src_path, const DestinationPath& dst_path)
{
    std::string dst = checked_destination(dst_path);
    struct stat info;
    FileDescriptor src = open_source(src_path, info);
    if (S_ISDIR(info.st_mode))
        fail("Cannot copy", src_path, EISDIR);

    refuse_source_as_destination(src_path, dst);
    FileDescriptor out = open_destination(dst, S_IRUSR | S_IWUSR);
    copy_bytes(src.get(), out.get(), info.st_size, src_path, dst);

    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(out.get(), times) != 0)
        fail("Cannot set the times of", dst, errno);
    if (::fchmod(out.get(), info.st_mode & 07777) != 0)
        fail("Cannot set the permissions of", dst, errno);
    if (int error = out.close())
        fail("Cannot write", dst, error);
}

void write_file_bytes(const DestinationPath& dst_path, std::string_view bytes,
                      const std::string& src_path)
{
    std::string dst = checked_destination(dst_path);
    refuse_source_as_destination(src_path, dst);
    FileDescriptor out = open_destination(dst, 0666);
    write_all(out.get(), bytes.data(), bytes.size(), dst);
    if (int error = out.close())
        fail("Cannot write", dst, error);
}

}  // namespace tobelin
