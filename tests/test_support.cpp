#include "tests/test_support.h"

#include <cstdio>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fstream>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

#include "processing/image_loading.h"

namespace tobelin::test {
namespace {

class ImageLibrary : public ::testing::Environment {
public:
    void SetUp() override { start_image_library("tobelin-tests"); }
};
const auto* const image_library = ::testing::AddGlobalTestEnvironment(new ImageLibrary);

}  // namespace

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tobelin-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Read-only leftovers must not keep the folder alive.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path)
{
    // O_NOATIME: looking at a source must not change what the test checks.
    int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
    if (fd < 0)
        throw std::runtime_error("cannot read " + path);
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

vips::VImage make_picture(int width, int height, int bands)
{
    // A gradient with some texture, so that encoders and filters have work.
    vips::VImage xy = vips::VImage::xyz(width, height);
    vips::VImage x = xy[0] * (255.0 / std::max(1, width - 1));
    vips::VImage y = xy[1] * (255.0 / std::max(1, height - 1));
    vips::VImage rgb = x.bandjoin(y).bandjoin((x + y) / 2).cast(VIPS_FORMAT_UCHAR)
                           .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (bands == 4)
        rgb = rgb.bandjoin(((xy[0] * 0) + 128).cast(VIPS_FORMAT_UCHAR));
    return rgb;
}

std::string encode_picture(const vips::VImage& image, const std::string& suffix)
{
    void* data = nullptr;
    size_t size = 0;
    if (suffix == ".bmp") {
        VipsBlob* blob = image.magicksave_buffer(vips::VImage::option()->set("format", "bmp"));
        size_t length;
        const void* bytes = vips_blob_get(blob, &length);
        std::string out(static_cast<const char*>(bytes), length);
        vips_area_unref(VIPS_AREA(blob));
        return out;
    }
    image.write_to_buffer(suffix.c_str(), &data, &size);
    std::string out(static_cast<const char*>(data), size);
    g_free(data);
    return out;
}

vips::VImage load_picture(const std::string& path)
{
    std::string bytes = read_file(path);
    // Decoded whole here, as the bytes go when this returns.
    return open_image(bytes, sniff_image_format(bytes)).copy_memory();
}

std::string loader_of(const std::string& path)
{
    try {
        switch (sniff_image_format(read_file(path))) {
        case ImageFormat::jpeg: return "jpeg";
        case ImageFormat::png: return "png";
        case ImageFormat::webp: return "webp";
        case ImageFormat::tiff: return "tiff";
        case ImageFormat::gif: return "gif";
        case ImageFormat::bmp: return "bmp";
        }
    } catch (const ImageError&) {
    }
    return "none";
}

bool FileState::operator==(const FileState& other) const
{
    return bytes == other.bytes && atime.tv_sec == other.atime.tv_sec &&
           atime.tv_nsec == other.atime.tv_nsec && mtime.tv_sec == other.mtime.tv_sec &&
           mtime.tv_nsec == other.mtime.tv_nsec && mode == other.mode;
}

FileState file_state(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + path);
    return {read_file(path), info.st_atim, info.st_mtim, static_cast<mode_t>(info.st_mode & 07777)};
}

void set_old_times(const std::string& path)
{
    const struct timespec times[2] = {{1'000'000'000, 123'456'789}, {1'100'000'000, 987'654'321}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set times of " + path);
}

Process::Process(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    int error = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + argv[0]);
}

Process::~Process()
{
    if (!finished()) {
        kill(pid_, SIGTERM);
        wait();
    }
}

int Process::end_now()
{
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = kTimedOut;
    return status_;
}

bool Process::finished()
{
    if (status_ >= 0)
        return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return status_ >= 0;
}

int Process::wait(std::chrono::milliseconds limit)
{
    if (!wait_until([this] { return finished(); }, limit))
        return end_now();
    return status_;
}

std::string file_uri(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

std::string output_of(const std::string& shell_command)
{
    // A command that hangs is ended, and fails the test, after a minute.
    std::string quoted;
    for (char c : shell_command)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const std::string bounded = "timeout -k 5 60 sh -c '" + quoted + "'";
    FILE* pipe = popen(bounded.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    EXPECT_TRUE(pipe && pclose(pipe) == 0) << shell_command;
    return output;
}

DragSource::DragSource(const std::vector<std::string>& files) : status_(dir_ / "status")
{
    std::vector<std::string> argv = {"wish", SOURCE_DIR "/tests/drag_source.tcl", status_};
    for (const std::string& file : files)
        argv.push_back(file_uri(file));
    program_ = std::make_unique<Process>(argv);
}

std::vector<std::string> DragSource::drag_to(int x, int y) const
{
    return {SOURCE_DIR "/tests/drag.sh", status_, std::to_string(x), std::to_string(y)};
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the poll's interval
    }
    return true;
}

bool window_exists(const std::string& title)
{
    Process search({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return search.wait() == 0;
}

}  // namespace tobelin::test
