// Real files in temporary folders, and small images made on the spot.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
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
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);

// A smooth RGB (or RGBA) test picture of the given size.
vips::VImage make_picture(int width, int height, int bands = 3);

// Encodes with libvips by suffix (".jpg", ".png", ...).
std::string encode_picture(const vips::VImage& image, const std::string& suffix);

// Decodes a whole file with libvips; the format is read from the content.
vips::VImage load_picture(const std::string& path);
std::string loader_of(const std::string& path);

struct FileState {
    std::string bytes;
    struct timespec atime, mtime;
    mode_t mode;
    bool operator==(const FileState& other) const;
};
FileState file_state(const std::string& path);

// Sets access and modification times far from now, nanoseconds included.
void set_old_times(const std::string& path);

// A child program, its standard output discarded; ended when this goes out
// of scope.
class Process {
public:
    explicit Process(const std::vector<std::string>& argv);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool finished();
    int wait();  // the exit status
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
    int status_ = -1;
};

// What a shell command of fixed test text prints on standard output, and
// standard error when the command itself sends it there (2>&1). Fails the
// test when the command does not exit with 0.
std::string output_of(const std::string& shell_command);

// The file:// URI of a path, percent-encoded as file managers write it.
std::string file_uri(const std::string& path);

// The xdotool words of a real drag from the window of tests/drag_source.tcl
// (at 700,100 on the screen) to (x, y): press, a first small move that
// starts the drag, the move to the target, a wiggle there so that the
// target sees the pointer over it, release.
std::vector<std::string> drag_from_source_to(int x, int y);

// Whether a window of that (ASCII) title is on the X display.
bool window_exists(const std::string& title);

}  // namespace tobelin::test
