// The tests' own needs on Windows: files examined and set up through the
// wide API, without disturbing what a test checks.
#include "tests/test_support.h"

#include <windows.h>

#include <cstring>
#include <random>
#include <stdexcept>

#include "processing/files/windows_text.h"

namespace tobelin::test {
namespace {

// Full sharing lets the file be opened while others read, write or delete it, and the backup flag
// is what allows a folder to be opened as well.
HANDLE open_file(const std::string& path, DWORD access, DWORD disposition = OPEN_EXISTING)
{
    return CreateFileW(wide_of(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

int64_t ticks(const FILETIME& time)
{
    return (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The reverse of ticks: the first cast keeps the low 32 bits, the shift brings down the high ones.
FILETIME filetime(int64_t ticks)
{
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

std::filesystem::path make_temp_folder()
{
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path folder = base / ("tobelin-test-" + std::to_string(random()));
        // create_directory returns false when the folder already exists, so a name in use leads to
        // another random number instead of a shared folder.
        if (std::filesystem::create_directory(folder))
            return folder;
    }
    throw std::runtime_error("cannot make a temporary folder");
}

std::string read_file(const std::string& path)
{
    // Asked to, the handle leaves the access time alone.
    HANDLE file = open_file(path, GENERIC_READ | FILE_WRITE_ATTRIBUTES);
    // Falls back to reading alone where attributes may not be written; the SetFileTime below then
    // fails, and its result is not looked at.
    if (file == INVALID_HANDLE_VALUE)
        file = open_file(path, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot read " + path);
    // All bits set is the value by which SetFileTime is told to stop updating the access time
    // through this handle, so it has to come before the first ReadFile.
    FILETIME keep{0xFFFFFFFF, 0xFFFFFFFF};
    SetFileTime(file, nullptr, &keep, nullptr);
    std::string bytes;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    CloseHandle(file);
    return bytes;
}

FileState file_state(const std::string& path)
{
    // The times first: reading the bytes must not be what a test sees.
    HANDLE file = open_file(path, FILE_READ_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION info;
    // info is filled in only if both steps succeed, so it is not used until examined has been
    // checked. The handle is closed before the throw.
    const bool examined = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!examined)
        throw std::runtime_error("cannot examine " + path);
    // The access time is left out: under Wine, reading a file moves it
    // (Linux's relatime), whatever the handle asks.
    return {read_file(path), {ticks(info.ftCreationTime), ticks(info.ftLastWriteTime)},
            (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 1u : 0u};
}

void set_old_times(const std::string& path)
{
    HANDLE file = open_file(path, FILE_WRITE_ATTRIBUTES);
    // Three different times, so mixed up ones are noticed. A tick is 100 nanoseconds, so the last
    // seven digits are a fraction of a second: 1'234'567 is 0.1234567 s.
    const FILETIME created = filetime(125'000'000'001'234'567), accessed = filetime(126'000'000'001'234'567),
                   written = filetime(127'000'000'009'876'543);
    const bool set = file != INVALID_HANDLE_VALUE && SetFileTime(file, &created, &accessed, &written);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!set)
        throw std::runtime_error("cannot set times of " + path);
}

void set_permissions(const std::string& path, unsigned mode)
{
    // Only the owner's write bit counts: 0644 makes the file writable, 0444 read-only, which
    // file_state reports as 0 and 1.
    const DWORD attributes = (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    if (!SetFileAttributesW(wide_of(path).c_str(), attributes))
        throw std::runtime_error("cannot set the attributes of " + path);
}

bool make_fifo(const std::string&)
{
    // False tells the caller that there is no fifo to test with.
    return false;
}

std::optional<int> threads_named(const std::string&)
{
    // No value means that the count is not known, as distinct from a count of zero.
    return std::nullopt;
}

// Sets no limit, so the destructor has nothing to put back.
FileSizeLimit::FileSizeLimit(uint64_t) {}

FileSizeLimit::~FileSizeLimit() = default;

CpuLimit::CpuLimit(int cpus)
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return;
    old_.assign(reinterpret_cast<unsigned char*>(&process),
                reinterpret_cast<unsigned char*>(&process) + sizeof process);
    DWORD_PTR narrowed = 0;
    int kept = 0;
    // Takes the lowest set bits of the process mask: 1101 with a limit of 2 becomes 0101.
    for (unsigned bit = 0; bit < sizeof process * 8 && kept < cpus; ++bit)
        if (process & (DWORD_PTR(1) << bit)) {
            narrowed |= DWORD_PTR(1) << bit;
            ++kept;
        }
    // If the process may use fewer CPUs than asked for, kept falls short and the mask is left
    // alone. Otherwise the mask applies to the whole process, not just this thread.
    active_ = kept == cpus && SetProcessAffinityMask(GetCurrentProcess(), narrowed);
}

CpuLimit::~CpuLimit()
{
    if (!active_)
        return;
    DWORD_PTR process = 0;
    // Copied out rather than read through a cast pointer, as old_ holds plain bytes.
    std::memcpy(&process, old_.data(), sizeof process);
    SetProcessAffinityMask(GetCurrentProcess(), process);
}

}  // namespace tobelin::test
