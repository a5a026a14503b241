// Files on Windows: the wide API with handles, FILETIME times (creation
// included), the read-only attribute standing for the permission bits.
#include "processing/files/file_io.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <io.h>
#include <utility>

#include "processing/files/windows_text.h"

namespace tobelin {
namespace {

[[noreturn]] void throw_file_error(const std::string& what, const std::string& path, DWORD error)
{
    throw FileError(what + " '" + path + "': " + windows_error_text(error));
}

// Owns one handle, so that every path out of a function closes it.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle()
    {
        if (valid())
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // Closes and returns the error that closing may give, or 0.
    DWORD close()
    {
        const BOOL closed = CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
        return closed ? 0 : GetLastError();
    }

private:
    HANDLE handle_;
};

// Other programs may read, write, rename or delete a file while we read it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens whatever is at `path` only to examine it, following links; a
// folder too.
Handle open_for_examining(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return Handle();
    return Handle(CreateFileW(windows_path(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool examine(const std::string& path, BY_HANDLE_FILE_INFORMATION& info, DWORD& type)
{
    Handle handle = open_for_examining(path);
    if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info))
        return false;
    type = GetFileType(handle.get());
    return true;
}

bool is_regular(const BY_HANDLE_FILE_INFORMATION& info, DWORD type)
{
    return type == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

uint64_t size_of(const BY_HANDLE_FILE_INFORMATION& info)
{
    return (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

}  // namespace

struct SourceFile::Native {
    Handle handle;
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD type = FILE_TYPE_UNKNOWN;
};

SourceFile::SourceFile(const std::string& path) : path_(path), native_(std::make_unique<Native>())
{
    if (path.find('\0') != std::string::npos)
        throw FileError("Cannot open '" + path + "': the name holds a NUL character");
    const std::wstring wide = windows_path(path);
    // With the right to write attributes, the handle can ask that reading
    // leaves the access time alone; a file that grants only reading is
    // read all the same.
    native_->handle = Handle(CreateFileW(wide.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, kShareAll,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const bool can_keep_access_time = native_->handle.valid();
    if (!can_keep_access_time)
        native_->handle = Handle(CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!native_->handle.valid())
        throw_file_error("Cannot open", path, GetLastError());
    // Examined first: the times are the source's as the user left them.
    if (!GetFileInformationByHandle(native_->handle.get(), &native_->info))
        throw_file_error("Cannot examine", path, GetLastError());
    native_->type = GetFileType(native_->handle.get());
    if (can_keep_access_time) {
        FILETIME keep{0xFFFFFFFF, 0xFFFFFFFF};
        SetFileTime(native_->handle.get(), nullptr, &keep, nullptr);
    }
}

SourceFile::~SourceFile() = default;

bool SourceFile::is_regular() const
{
    return tobelin::is_regular(native_->info, native_->type);
}

uint64_t SourceFile::size() const
{
    return size_of(native_->info);
}

size_t SourceFile::read(char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1 << 30));
        DWORD got = 0;
        if (!ReadFile(native_->handle.get(), data + done, want, &got, nullptr))
            throw_file_error("Cannot read", path_, GetLastError());
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

int64_t SourceFile::seek(int64_t offset, int whence)
{
    const DWORD method = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance, at;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(native_->handle.get(), distance, &at, method))
        throw_file_error("Cannot seek in", path_, GetLastError());
    return at.QuadPart;
}

struct OutputFile::Native {
    Handle handle;
    std::string temporary;  // the hidden name it is written under
};

namespace {

// A hidden name of its own in the folder of `path`, short whatever the
// output's name: ".tobelin-", 16 hex digits and ".tmp".
std::string hidden_name_beside(const std::string& path)
{
    static std::atomic<uint64_t> counter{0};
    const uint64_t mix = (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
                         static_cast<uint64_t>(GetTickCount64()) ^ (++counter * 0x9E3779B97F4A7C15u);
    char name[40];
    std::snprintf(name, sizeof name, ".tobelin-%016llx.tmp", static_cast<unsigned long long>(mix));
    const size_t slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
}

// The basic information of an open file, to change a part of it.
FILE_BASIC_INFO basic_info_of(HANDLE handle)
{
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        basic = FILE_BASIC_INFO{};  // times of 0 leave the file's as they are
    return basic;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, bool /*private_until_committed*/)
    : path_(path), native_(std::make_unique<Native>())
{
    // Written under a hidden name in the same folder, where no one takes it
    // for an output, and moved to its name once it is whole. Windows gives
    // new files the folder's permissions; only the read-only attribute,
    // set before the move, stands for the source's.
    for (int attempt = 0; attempt < 100 && !native_->handle.valid(); ++attempt) {
        native_->temporary = hidden_name_beside(path);
        native_->handle = Handle(CreateFileW(windows_path(native_->temporary).c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                                             nullptr));
        if (!native_->handle.valid() && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (!native_->handle.valid())
        throw_file_error("Cannot create", path, GetLastError());
}

OutputFile::~OutputFile()
{
    if (!committed_) {
        native_->handle.close();
        DeleteFileW(windows_path(native_->temporary).c_str());
    }
}

void OutputFile::write(const char* data, size_t size)
{
    while (size > 0) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1 << 30));
        DWORD wrote = 0;
        if (!WriteFile(native_->handle.get(), data, want, &wrote, nullptr))
            throw_file_error("Cannot write", path_, GetLastError());
        data += wrote;
        size -= wrote;
    }
}

void OutputFile::copy_from(SourceFile& source)
{
    std::string buffer(1 << 20, '\0');
    for (;;) {
        const size_t n = source.read(buffer.data(), buffer.size());
        write(buffer.data(), n);
        if (n < buffer.size())
            break;
    }
}

void OutputFile::take_times_and_permissions_of(const SourceFile& source)
{
    const BY_HANDLE_FILE_INFORMATION& info = source.native().info;
    FILE_BASIC_INFO basic{};
    basic.CreationTime.LowPart = info.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(info.ftCreationTime.dwHighDateTime);
    basic.LastAccessTime.LowPart = info.ftLastAccessTime.dwLowDateTime;
    basic.LastAccessTime.HighPart = static_cast<LONG>(info.ftLastAccessTime.dwHighDateTime);
    basic.LastWriteTime.LowPart = info.ftLastWriteTime.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(info.ftLastWriteTime.dwHighDateTime);
    basic.FileAttributes = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? FILE_ATTRIBUTE_READONLY
                                                                             : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(native_->handle.get(), FileBasicInfo, &basic, sizeof basic))
        throw_file_error("Cannot set the times of", path_, GetLastError());
}

void OutputFile::commit()
{
    // Shown from here on: the hidden attribute goes, the read-only one stays.
    FILE_BASIC_INFO basic = basic_info_of(native_->handle.get());
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN);
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(native_->handle.get(), FileBasicInfo, &basic, sizeof basic))
        throw_file_error("Cannot set the attributes of", path_, GetLastError());
    if (DWORD error = native_->handle.close())
        throw_file_error("Cannot write", path_, error);
    // One step, also over a file of that name: the old one or the new.
    const std::wstring from = windows_path(native_->temporary);
    const std::wstring to = windows_path(path_);
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DWORD error = GetLastError();
        // An earlier output of the same name may be read-only, copied from a
        // read-only source: it is replaced like any other.
        const DWORD attributes = GetFileAttributesW(to.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) &&
            MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
            error = 0;
        if (error)
            throw_file_error("Cannot create", path_, error);
    }
    committed_ = true;
}

void flush_folder(const std::string& path)
{
    // Windows flushes a folder only where its file system lets a folder's
    // handle be flushed; NTFS refuses (and keeps its entries in its own
    // journal), and only an administrator may flush a whole volume.
    const Handle folder(CreateFileW(windows_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.valid())
        throw_file_error("Cannot open the folder", path, GetLastError());
    if (FlushFileBuffers(folder.get()))
        return;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_INVALID_FUNCTION && error != ERROR_INVALID_PARAMETER)
        throw_file_error("Cannot flush the folder", path, error);
}

bool is_same_file(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION a_info, b_info;
    DWORD a_type, b_type;
    return examine(a, a_info, a_type) && examine(b, b_info, b_type) &&
           a_info.dwVolumeSerialNumber == b_info.dwVolumeSerialNumber &&
           a_info.nFileIndexHigh == b_info.nFileIndexHigh && a_info.nFileIndexLow == b_info.nFileIndexLow;
}

bool anything_exists_at(const std::string& path)
{
    return open_for_examining(path).valid();
}

bool is_regular_file_at(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    DWORD type;
    return examine(path, info, type) && is_regular(info, type);
}

uint64_t file_size_at(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    DWORD type;
    return examine(path, info, type) ? size_of(info) : 0;
}

void create_folders(const std::string& path)
{
    if (path.empty())
        throw FileError("Cannot create a folder without a name");
    // The root ("C:\", "\\server\share\") is there or not; below it, each
    // missing folder is made from the top down.
    size_t start = 0;
    if (path.size() >= 2 && path[1] == ':')
        start = 2;
    else if (path.starts_with("\\\\") || path.starts_with("//")) {
        start = path.find_first_of("/\\", 2);
        start = start == std::string::npos ? path.size() : path.find_first_of("/\\", start + 1);
        start = start == std::string::npos ? path.size() : start;
    }
    for (size_t at = path.find_first_of("/\\", start + 1);; at = path.find_first_of("/\\", at + 1)) {
        const std::string part = path.substr(0, at);
        const bool last = at == std::string::npos;
        if (part.size() > start && part.back() != '/' && part.back() != '\\' &&
            !CreateDirectoryW(windows_path(part).c_str(), nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS && (last || error != ERROR_ACCESS_DENIED))
                throw_file_error("Cannot create the folder", part, error);
        }
        if (last)
            break;
    }
    const DWORD attributes = GetFileAttributesW(windows_path(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw_file_error("Cannot create the output folder", path, GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw_file_error("Cannot create the output folder", path, ERROR_DIRECTORY);
}

bool write_standard_output(std::string_view text)
{
    // Through the C runtime's descriptor, which a windowed program lacks.
    if (_fileno(stdout) < 0 || _get_osfhandle(1) == -1 || _get_osfhandle(1) == -2)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const int n = _write(1, text.data() + done, static_cast<unsigned>(text.size() - done));
        if (n < 0) {
            if (errno == EBADF || errno == EPIPE || errno == EINVAL)
                return false;
            throw FileError(std::string("Cannot write to standard output: ") + std::strerror(errno));
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void prepare_standard_output() {}

std::vector<std::string> program_arguments(int, char**)
{
    // The narrow arguments went through the ANSI code page: the wide
    // command line has every character.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8_of_wide(wide[i]));
    LocalFree(wide);
    return arguments;
}

long open_handle_count()
{
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<long>(count) : -1;
}

std::tm local_time(std::time_t now)
{
    std::tm local{};
    localtime_s(&local, &now);
    return local;
}

}  // namespace tobelin
