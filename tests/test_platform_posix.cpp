// The tests' own needs of a POSIX system: files examined and set up without
// disturbing what a test checks, child programs, the X display.
#include "tests/test_support.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tobelin::test {

// mkdtemp replaces the XXXXXX in place, so the pattern is held in a writable string, which then
// names the folder created.
std::filesystem::path make_temp_folder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tobelin-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// O_NOATIME is granted only to a file's owner or a privileged process, so open fails and this
// throws for a file that belongs to another user.
std::string read_file(const std::string& path)
{
    // O_NOATIME: looking at a source must not change what the test checks.
    int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
    if (fd < 0)
        throw std::runtime_error("cannot read " + path);
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    // Reads until end of file rather than asking for the size first, because files under /proc,
    // which threads_named reads, report a size of zero.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

FileState file_state(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + path);
    // The times are access seconds and nanoseconds, then modification seconds and nanoseconds. The
    // mask drops the file type bits: a regular file with mode 0100644 is reported as 0644.
    return {read_file(path),
            {info.st_atim.tv_sec, info.st_atim.tv_nsec, info.st_mtim.tv_sec, info.st_mtim.tv_nsec},
            static_cast<unsigned>(info.st_mode & 07777)};
}

void set_old_times(const std::string& path)
{
    // Access time first, then modification time. They differ and both have nanoseconds, so swapped
    // or truncated times show up in a comparison. Access is the earlier one, the case in which a
    // relatime mount updates it on a read.
    const struct timespec times[2] = {{1'000'000'000, 123'456'789}, {1'100'000'000, 987'654'321}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set times of " + path);
}

void set_permissions(const std::string& path, unsigned mode)
{
    if (chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot chmod " + path);
}

bool make_fifo(const std::string& path)
{
    return mkfifo(path.c_str(), 0600) == 0;
}

std::optional<int> threads_named(const std::string& name)
{
    // The kernel keeps at most 15 bytes of a thread's name and ends comm with a newline, so a
    // longer name is never matched here.
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm = read_file((task.path() / "comm").string());
        if (comm == name + "\n")
            ++count;
    }
    return count;
}

FileSizeLimit::FileSizeLimit(uint64_t bytes)
{
    // A write beyond the limit fails with EFBIG instead of ending the process.
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    old_ = old_limit.rlim_cur;
    struct rlimit limit = old_limit;
    // Only the soft limit is lowered. The hard limit stays as it was, which lets the destructor
    // raise the soft one again without privileges.
    limit.rlim_cur = bytes;
    std::signal(SIGXFSZ, SIG_IGN);
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes up before the signal gets its default action back, as a write beyond the
    // limit in between would end the process.
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
}

Process::Process(const std::vector<std::string>& argv)
{
    // These pointers borrow the strings in argv, which outlive the spawn call.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The error comes back as the return value, not in errno. Throwing from the constructor also
    // means that the destructor never signals a pid that was not started.
    int error = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + argv[0]);
}

// Asks the child to end and reaps it; one that ignores SIGTERM is killed by end_now once the wait
// runs out.
Process::~Process()
{
    if (!finished()) {
        kill(pid_, SIGTERM);
        wait();
    }
}

// SIGKILL cannot be caught, so the blocking waitpid does return, and it leaves no zombie behind.
int Process::end_now()
{
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = kTimedOut;
    return status_;
}

// A child can be reaped only once, so its result is kept in status_, where a negative value means
// not reaped yet. Exit code 3 gives 3; death by any signal gives 128.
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

std::string output_of(const std::string& shell_command)
{
    // A command that hangs is ended, and fails the test, after a minute.
    std::string quoted;
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
    // escaped quote and opens it again: it's becomes it'\''s.
    for (char c : shell_command)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const std::string bounded = "timeout -k 5 60 sh -c '" + quoted + "'";
    FILE* pipe = popen(bounded.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    // When the time runs out, timeout exits with a nonzero status, which pclose reports. EXPECT
    // does not stop the test, so the output read so far is still returned.
    EXPECT_TRUE(pipe && pclose(pipe) == 0) << shell_command;
    return output;
}

DragSource::DragSource(const std::vector<std::string>& files) : status_(dir_ / "status")
{
    std::vector<std::string> argv = {"wish", SOURCE_DIR "/tests/window/drag_source.tcl", status_};
    for (const std::string& file : files)
        argv.push_back(file_uri(file));
    program_ = std::make_unique<Process>(argv);
}

// Only builds the command line for the caller to run. The status path is the one given to the wish
// program, which ties the two scripts together.
std::vector<std::string> DragSource::drag_to(int x, int y) const
{
    return {SOURCE_DIR "/tests/window/drag.sh", status_, std::to_string(x), std::to_string(y)};
}

bool window_exists(const std::string& title)
{
    // xdotool takes the name as a regular expression; the anchors keep longer titles that contain
    // this one from matching.
    Process search({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return search.wait() == 0;
}

CpuLimit::CpuLimit(int cpus)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    old_.assign(reinterpret_cast<unsigned char*>(&allowed),
                reinterpret_cast<unsigned char*>(&allowed) + sizeof allowed);
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    // Keeps the lowest numbered CPUs already allowed: from 2, 3 and 5 with a limit of 2, it keeps
    // 2 and 3.
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cpus; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &narrowed);
            ++kept;
        }
    // Pid 0 is the calling thread; threads it starts later inherit the mask. With fewer CPUs than
    // asked for, nothing is changed and active_ is not set to true.
    active_ = CPU_COUNT(&narrowed) == cpus && sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
}

CpuLimit::~CpuLimit()
{
    if (active_)
        sched_setaffinity(0, old_.size(), reinterpret_cast<cpu_set_t*>(old_.data()));
}

}  // namespace tobelin::test
