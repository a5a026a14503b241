// The program's one way to the file system and the process's standard
// output. Paths are UTF-8 texts; each platform's rules for opening, reading,
// writing and timestamping files live in its own file (file_io_posix.cpp,
// file_io_windows.cpp), chosen when the program is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tobelin {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file opened for reading. Its access time is left as it was where the
// system lets us, other programs may go on using it, and opening never
// waits: a FIFO or a device opens at once, and callers refuse what is not a
// regular file.
class SourceFile {
public:
    explicit SourceFile(const std::string& path);  // throws FileError
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    const std::string& path() const { return path_; }
    bool is_regular() const;
    uint64_t size() const;  // as examined when opened

    // Up to `size` bytes; fewer only at the end of the file. Throws FileError.
    size_t read(char* data, size_t size);
    // Moves to `offset` from the start (SEEK_SET), the current place
    // (SEEK_CUR) or the end (SEEK_END); returns the new place. Throws FileError.
    int64_t seek(int64_t offset, int whence);

    struct Native;
    Native& native() const { return *native_; }

private:
    std::string path_;
    std::unique_ptr<Native> native_;
};

// As SourceFile, for a regular file only.
std::unique_ptr<SourceFile> open_regular_file(const std::string& path);

// An output file, created or replaced. It is written where no one takes it
// for an output (a file without a name, or a hidden name in the same
// folder) and takes its name, in one step, only when it is committed:
// whatever happens before, even to the process, leaves nothing under its
// name but the file that was there. The destructor removes what was opened.
class OutputFile {
public:
    // `private_until_committed`: only the owner may read it until commit
    // gives it the source's permissions (copies).
    OutputFile(const std::string& path, bool private_until_committed);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const char* data, size_t size);
    // The rest of `source`, to its end, also when it grew meanwhile.
    void copy_from(SourceFile& source);
    // The source's times (and, where the system has them, creation time)
    // and its permissions (on Windows, the read-only attribute).
    void take_times_and_permissions_of(const SourceFile& source);
    // Closes the file, reporting what closing reveals (a full disk), and
    // gives it its name, replacing a file of that name in one step.
    void commit();

    struct Native;

private:
    std::string path_;
    std::unique_ptr<Native> native_;
    bool committed_ = false;
};

// Whether two paths name one and the same file (neither need exist).
bool is_same_file(const std::string& a, const std::string& b);

// Whether anything (a file, a folder, another entry) exists at `path`,
// following links; false for a path that cannot be examined.
bool anything_exists_at(const std::string& path);

// Whether `path` names an existing regular file, following links.
bool is_regular_file_at(const std::string& path);

// The size of the file at `path`, 0 when it cannot be examined.
uint64_t file_size_at(const std::string& path);

// Writes out to the disk what the folder's files and names still hold in
// memory, once a run has written them all. Throws FileError.
void flush_folder(const std::string& path);

// Creates the folder and every missing folder above it; a folder that is
// there already is accepted. Throws FileError.
void create_folders(const std::string& path);

// At most `limit` bytes from the start of a regular file.
std::string read_file_start(const std::string& path, size_t limit);

// A whole regular file.
std::string read_file_bytes(const std::string& path);

// Writes `text` to standard output. Returns false, and drops the text, when
// the process has no standard output (a windowed program, a closed pipe);
// throws FileError on any other failure.
bool write_standard_output(std::string_view text);

// A closed pipe as standard output must not end the program: its writes fail
// instead. Called once at start, before any thread.
void prepare_standard_output();

// The program's arguments as UTF-8, whatever the system's code page.
std::vector<std::string> program_arguments(int argc, char** argv);

// How many descriptors (handles on Windows) the process has open now; for
// the benchmark's and the tests' checks that nothing is left open.
long open_handle_count();

// The local date and time of `now`.
std::tm local_time(std::time_t now);

}  // namespace tobelin
