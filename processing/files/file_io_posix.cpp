// Files on POSIX systems: descriptors, nanosecond times, permission bits.
#include "processing/files/file_io.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tobelin {
namespace {

[[noreturn]] void throw_file_error(const std::string& what, const std::string& path, int error)
{
    throw FileError(what + " '" + path + "': " + std::strerror(error));
}

// Owns one descriptor, so that every path out of a function closes it.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    // Closes and returns the error that close() may give (NFS, full disk), or 0.
    int close()
    {
        int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Reads until `size` bytes or the end of the file; `done` tells how many
// came. Returns 0, or the error that stopped it.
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

// Writes all of `data`; returns 0, or the error that stopped it.
int write_fully(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

struct SourceFile::Native {
    Descriptor fd;
    struct stat info;
};

SourceFile::SourceFile(const std::string& path) : path_(path), native_(std::make_unique<Native>())
{
    // Without O_NONBLOCK, a FIFO standing where a file was would hold the
    // run until some other program writes to it.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    native_->fd = Descriptor(::open(path.c_str(), flags | O_NOATIME));
    if (native_->fd.get() < 0 && errno == EPERM)  // O_NOATIME on a file we do not own
        native_->fd = Descriptor(::open(path.c_str(), flags));
    if (native_->fd.get() < 0)
        throw_file_error("Cannot open", path, errno);
    if (::fstat(native_->fd.get(), &native_->info) != 0)
        throw_file_error("Cannot examine", path, errno);
}

SourceFile::~SourceFile() = default;

bool SourceFile::is_regular() const
{
    return S_ISREG(native_->info.st_mode);
}

uint64_t SourceFile::size() const
{
    return static_cast<uint64_t>(native_->info.st_size);
}

size_t SourceFile::read(char* data, size_t size)
{
    size_t done = 0;
    if (int error = read_fully(native_->fd.get(), data, size, done))
        throw_file_error("Cannot read", path_, error);
    return done;
}

int64_t SourceFile::seek(int64_t offset, int whence)
{
    off_t at = ::lseek(native_->fd.get(), offset, whence);
    if (at < 0)
        throw_file_error("Cannot seek in", path_, errno);
    return at;
}

struct OutputFile::Native {
    Descriptor fd;
};

OutputFile::OutputFile(const std::string& path, bool private_until_committed)
    : path_(path), native_(std::make_unique<Native>())
{
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    const mode_t mode = private_until_committed ? S_IRUSR | S_IWUSR : 0666;
    native_->fd = Descriptor(::open(path.c_str(), flags, mode));
    if (native_->fd.get() < 0 && errno == EACCES) {
        // An earlier output of the same name may be read-only, copied from a
        // read-only source: it is replaced like any other.
        struct stat info;
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::chmod(path.c_str(), S_IRUSR | S_IWUSR) == 0)
            native_->fd = Descriptor(::open(path.c_str(), flags, mode));
    }
    if (native_->fd.get() < 0)
        throw_file_error("Cannot create", path, errno);
}

OutputFile::~OutputFile()
{
    if (!committed_)
        ::unlink(path_.c_str());
}

void OutputFile::write(const char* data, size_t size)
{
    if (int error = write_fully(native_->fd.get(), data, size))
        throw_file_error("Cannot write", path_, error);
}

void OutputFile::copy_from(SourceFile& source)
{
    const int from = source.native().fd.get();
    const int to = native_->fd.get();
    const off_t size = static_cast<off_t>(source.size());
    off_t done = 0;
    while (done < size) {
        ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size - done, 0);
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            n = ::sendfile(to, from, nullptr, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw_file_error("Cannot copy to", path_, errno);
        }
        if (n == 0)
            break;  // the source shrank while we copied
        done += n;
    }
    // A file that grew while we copied, or one whose size stat cannot tell
    // (a /proc entry), is read to its end.
    char buffer[1 << 16];
    for (;;) {
        size_t n = source.read(buffer, sizeof buffer);
        write(buffer, n);
        if (n < sizeof buffer)
            break;
    }
}

void OutputFile::take_times_and_permissions_of(const SourceFile& source)
{
    const struct stat& info = source.native().info;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(native_->fd.get(), times) != 0)
        throw_file_error("Cannot set the times of", path_, errno);
    if (::fchmod(native_->fd.get(), info.st_mode & 07777) != 0)
        throw_file_error("Cannot set the permissions of", path_, errno);
}

void OutputFile::commit()
{
    if (int error = native_->fd.close())
        throw_file_error("Cannot write", path_, error);
    committed_ = true;
}

bool is_same_file(const std::string& a, const std::string& b)
{
    struct stat a_info, b_info;
    return ::stat(a.c_str(), &a_info) == 0 && ::stat(b.c_str(), &b_info) == 0 &&
           a_info.st_dev == b_info.st_dev && a_info.st_ino == b_info.st_ino;
}

namespace {

bool examine(const std::string& path, struct stat& info)
{
    return !path.empty() && path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool anything_exists_at(const std::string& path)
{
    struct stat info;
    return examine(path, info);
}

bool is_regular_file_at(const std::string& path)
{
    struct stat info;
    return examine(path, info) && S_ISREG(info.st_mode);
}

uint64_t file_size_at(const std::string& path)
{
    struct stat info;
    return examine(path, info) ? static_cast<uint64_t>(info.st_size) : 0;
}

void create_folders(const std::string& path)
{
    const std::filesystem::path folder(path);
    std::filesystem::create_directories(folder);
    if (!std::filesystem::is_directory(folder))
        throw_file_error("Cannot create the output folder", path, ENOTDIR);
}

bool write_standard_output(std::string_view text)
{
    int error = write_fully(STDOUT_FILENO, text.data(), text.size());
    if (error == EBADF || error == EPIPE)
        return false;
    if (error)
        throw FileError(std::string("Cannot write to standard output: ") + std::strerror(error));
    return true;
}

void prepare_standard_output()
{
    std::signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> program_arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

long open_handle_count()
{
    const auto open = std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                    std::filesystem::directory_iterator());
    return static_cast<long>(open) - 1;  // the listing's own
}

std::tm local_time(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace tobelin
