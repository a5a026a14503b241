// Files on POSIX systems: descriptors, nanosecond times, permission bits.
#include "processing/files/file_io.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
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
    // The hidden name the file is written under; empty for a file that has
    // no name until it is committed.
    std::string temporary;
};

namespace {

// The folder that holds `path`.
std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name of its own in the folder of `path`, short whatever the
// output's name: ".tobelin-" and 16 hex digits.
std::string hidden_name_beside(const std::string& path)
{
    static std::atomic<uint64_t> counter{0};
    const uint64_t mix = (static_cast<uint64_t>(::getpid()) << 40) ^
                         static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (++counter * 0x9E3779B97F4A7C15u);
    char name[32];
    std::snprintf(name, sizeof name, ".tobelin-%016llx", static_cast<unsigned long long>(mix));
    const std::string folder = folder_of(path);
    return (folder == "/" ? "" : folder) + "/" + name;
}

// A file without a name is given one through /proc, so both must be there.
bool unnamed_files_can_be_linked()
{
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    return linkable;
}

// Creates a file under a hidden name of its own beside `path`; returns
// its descriptor and fills `name`, or returns -1 with errno set.
int create_hidden_file(const std::string& path, mode_t mode, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = hidden_name_beside(path);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, bool private_until_committed)
    : path_(path), native_(std::make_unique<Native>())
{
    // Written where no one takes it for an output, and given its name only
    // once it is whole: a file with no name at all where the file system
    // has them, otherwise a hidden name in the same folder.
    const mode_t mode = private_until_committed ? S_IRUSR | S_IWUSR : 0666;
    if (unnamed_files_can_be_linked())
        native_->fd = Descriptor(::open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (native_->fd.get() < 0)
        native_->fd = Descriptor(create_hidden_file(path, mode, native_->temporary));
    if (native_->fd.get() < 0)
        throw_file_error("Cannot create", path, errno);
}

OutputFile::~OutputFile()
{
    // A file without a name goes with its descriptor.
    if (!committed_ && !native_->temporary.empty())
        ::unlink(native_->temporary.c_str());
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
    if (!native_->temporary.empty()) {
        if (int error = native_->fd.close())
            throw_file_error("Cannot write", path_, error);
        // One step, also over a file of that name: the old one or the new.
        if (::rename(native_->temporary.c_str(), path_.c_str()) != 0)
            throw_file_error("Cannot create", path_, errno);
        committed_ = true;
        return;
    }
    // Closed first, for what closing reveals; a handle without access keeps
    // the file, still without a name, until it has one.
    const Descriptor handle(::open(("/proc/self/fd/" + std::to_string(native_->fd.get())).c_str(),
                                   O_PATH | O_CLOEXEC));
    if (handle.get() < 0)
        throw_file_error("Cannot keep", path_, errno);
    if (int error = native_->fd.close())
        throw_file_error("Cannot write", path_, error);
    const std::string file = "/proc/self/fd/" + std::to_string(handle.get());
    if (::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        committed_ = true;
        return;
    }
    if (errno != EEXIST)
        throw_file_error("Cannot create", path_, errno);
    // A file of that name is there: the new one takes a hidden name, then
    // replaces it in one step.
    std::string temporary;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temporary = hidden_name_beside(path_);
        error = ::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }
    if (error)
        throw_file_error("Cannot create", path_, error);
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        throw_file_error("Cannot create", path_, error);
    }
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

void flush_folder(const std::string& path)
{
    // syncfs writes out everything of the folder's file system that waits:
    // the outputs' data and their names, in one call.
    const Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        throw_file_error("Cannot open the folder", path, errno);
    if (::syncfs(folder.get()) != 0)
        throw_file_error("Cannot flush the folder", path, errno);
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
