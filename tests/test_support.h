// Real files in temporary folders, and small images made on the spot.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

#include <vips/vips8>

namespace tobelin::test {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The UTF-8 path of `name` (UTF-8) inside the folder.
    std::string operator/(std::string_view name) const;

private:
    std::filesystem::path path_;
};

// UTF-8 path texts to and from the standard library's paths, which would
// read a narrow text in the ANSI code page on Windows.
std::filesystem::path fs_path(const std::string& utf8);
std::string utf8_path(const std::filesystem::path& path);

void write_file(const std::string& path, std::string_view bytes);
// Reads without changing the file's access time.
std::string read_file(const std::string& path);

// A smooth RGB (or RGBA) test picture of the given size.
vips::VImage make_picture(int width, int height, int bands = 3);
// A window's screenshot: flat fields, hairline frames and rows of short
// dark marks as text, in a handful of colours.
vips::VImage make_screenshot(int width, int height);
// A photograph's grain over a smooth scene.
vips::VImage make_photograph(int width, int height);

// A tiny GIF written byte by byte: a 4-colour palette (red, blue, green,
// white), the loop count, then frames given as (left, top, width, height,
// colour index, delay in centiseconds). Frames are drawn over what was
// there before, as optimised GIFs do.
struct GifFrame {
    int left, top, width, height, colour, delay;
};
std::string handmade_gif(int width, int height, int loop, const std::vector<GifFrame>& frames);

// Writes `src` into `folder` as `name` the way a run does: planned from
// the run's options, rewritten or copied, written.
void write_like_a_run(const std::string& src, const std::string& folder, const std::string& name,
                      std::optional<int> width, int quality = 80, bool webp = false);

// A file name as a test's name: every character but letters and digits
// becomes "_".
std::string test_name_of(std::string file_name);

// Encodes with libvips by suffix (".jpg", ".png", ...).
std::string encode_picture(const vips::VImage& image, const std::string& suffix);

// Decodes a whole file with libvips; the format is read from the content.
vips::VImage load_picture(const std::string& path);
std::string loader_of(const std::string& path);

// What the system keeps of a file that a copy must carry over: its bytes,
// its times to the system's resolution (access and modification; creation
// and modification on Windows), and its permissions (the read-only
// attribute on Windows).
struct FileState {
    std::string bytes;
    std::vector<int64_t> times;
    unsigned permissions;
    bool operator==(const FileState& other) const = default;
};
FileState file_state(const std::string& path);
void PrintTo(const FileState& state, std::ostream* out);

// Sets access and modification (and creation) times far from now, below
// the second included.
void set_old_times(const std::string& path);

// POSIX permission bits; on Windows only the owner's write bit counts,
// as the read-only attribute.
void set_permissions(const std::string& path, unsigned mode);

// What only some systems have; each says when it cannot.
bool make_fifo(const std::string& path);
std::optional<int> threads_named(const std::string& name);

// Writes beyond `bytes` fail (EFBIG) while this lives, where the system can
// limit them.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    bool active() const { return active_; }

private:
    uint64_t old_ = 0;
    bool active_ = false;
};

// The process may run on only the first `cpus` of the CPUs it was allowed
// while this lives (on POSIX systems the calling thread, which the threads
// it starts inherit), where the system can narrow them.
class CpuLimit {
public:
    explicit CpuLimit(int cpus);
    ~CpuLimit();
    bool active() const { return active_; }

private:
    std::vector<unsigned char> old_;
    bool active_ = false;
};

// A fresh folder in the system's temporary folder.
std::filesystem::path make_temp_folder();

// A child program, its standard output discarded; ended when this goes out
// of scope.
class Process {
public:
    explicit Process(const std::vector<std::string>& argv);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The status that wait() gives for a program that outlived its limit.
    static constexpr int kTimedOut = 999;

    bool finished();
    // The exit status (128 for a program ended by a signal); a program
    // still running after `limit` is ended, and kTimedOut returned.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(60));
    pid_t pid() const { return pid_; }

private:
    int end_now();

    pid_t pid_;
    int status_ = -1;
};

// What a shell command of fixed test text prints on
// standard output, and standard error when the command itself sends it
// there (2>&1). Fails the test when the command does not exit with 0 within
// a minute.
std::string output_of(const std::string& shell_command);

// The file:// URI of a path, percent-encoded as file managers write it.
std::string file_uri(const std::string& path);

// A second program that offers files for dragging, as file managers do
// (tests/window/drag_source.tcl, at 700,100 on the screen).
class DragSource {
public:
    explicit DragSource(const std::vector<std::string>& files);

    // The command of one real drag to (x, y) on the screen, each step gated
    // on the source's report of the last one (tests/window/drag.sh).
    std::vector<std::string> drag_to(int x, int y) const;

private:
    TempDir dir_;
    std::string status_;
    std::unique_ptr<Process> program_;
};

// Whether a window of that (ASCII) title is on the X display.
bool window_exists(const std::string& title);

// Polls `done` until it holds or `limit` has passed; says which.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace tobelin::test
