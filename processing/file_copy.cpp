#include "processing/file_copy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "processing/path_text.h"

namespace tobelin {
namespace {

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
        throw_file_error("Cannot create", path, errno);
    return fd;
}

// A write that fails leaves nothing under the final name: until it is
// kept, the destination that was opened for it is removed again.
class PartialOutput {
public:
    explicit PartialOutput(std::string path) : path_(std::move(path)) {}
    ~PartialOutput()
    {
        if (!kept_)
            ::unlink(path_.c_str());
    }
    PartialOutput(const PartialOutput&) = delete;
    PartialOutput& operator=(const PartialOutput&) = delete;
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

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
            throw_file_error("Cannot copy to", dst, errno);
        }
        if (n == 0)
            break;  // the source shrank while we copied
        done += n;
    }
    // A file that grew while we copied, or one whose size stat cannot tell
    // (a pipe or /proc entry), is read to its end.
    char buffer[1 << 16];
    for (;;) {
        size_t n = 0;
        if (int error = read_fully(from, buffer, sizeof buffer, n))
            throw_file_error("Cannot read", src, error);
        if (int error = write_fully(to, buffer, n))
            throw_file_error("Cannot write", dst, error);
        if (n < sizeof buffer)
            break;
    }
}

}  // namespace

void copy_file_with_times(const std::string& src_path, const DestinationPath& dst_path)
{
    std::string dst = checked_destination(dst_path);
    struct stat info;
    FileDescriptor src = open_source(src_path, info);
    if (!S_ISREG(info.st_mode))
        throw FileError("Cannot copy '" + src_path + "': not a regular file");

    refuse_source_as_destination(src_path, dst);
    FileDescriptor out = open_destination(dst, S_IRUSR | S_IWUSR);
    PartialOutput partial(dst);
    copy_bytes(src.get(), out.get(), info.st_size, src_path, dst);

    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(out.get(), times) != 0)
        throw_file_error("Cannot set the times of", dst, errno);
    if (::fchmod(out.get(), info.st_mode & 07777) != 0)
        throw_file_error("Cannot set the permissions of", dst, errno);
    if (int error = out.close())
        throw_file_error("Cannot write", dst, error);
    partial.keep();
}

void write_file_bytes(const DestinationPath& dst_path, const std::vector<std::string>& pieces,
                      const std::string& src_path)
{
    std::string dst = checked_destination(dst_path);
    refuse_source_as_destination(src_path, dst);
    FileDescriptor out = open_destination(dst, 0666);
    PartialOutput partial(dst);
    for (const std::string& piece : pieces)
        if (int error = write_fully(out.get(), piece.data(), piece.size()))
            throw_file_error("Cannot write", dst, error);
    if (int error = out.close())
        throw_file_error("Cannot write", dst, error);
    partial.keep();
}

}  // namespace tobelin
