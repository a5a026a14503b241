// A run killed at any point of its writing leaves, under each output's
// name, the file that an unkilled run writes there, byte for byte, or
// nothing; and no file that is not an output, where the file system has
// files without a name. The kills come from strace, at the Nth call of a
// system call that writes, renames or links on the thread that writes the
// outputs (strace counts each thread's calls on its own).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

#include "tests/test_support.h"

namespace tobelin {
namespace {

namespace fs = std::filesystem;
using vips::VImage;

// Large JPEGs and PNGs (kept at their size, written in pieces of a
// mebibyte), a GIF animation and files that are copied.
std::map<std::string, std::string> mixed_list()
{
    std::map<std::string, std::string> files;
    files["a-photo.jpg"] = test::encode_picture(test::make_picture(3000, 2000), ".jpg");
    files["b-photo.png"] = test::encode_picture(test::make_picture(1500, 1000), ".png[compression=1]");
    files["c-logo.png"] = test::encode_picture(test::make_picture(300, 200, 4), ".png");
    std::vector<VImage> frames;
    for (int i = 0; i < 6; ++i)
        frames.push_back(test::make_picture(160, 120).insert(VImage::black(16, 16) + 255, 10 * i, 40));
    VImage strip = VImage::arrayjoin(frames, VImage::option()->set("across", 1));
    strip.set(VIPS_META_PAGE_HEIGHT, 120);
    files["d-anim.gif"] = test::encode_picture(strip, ".gif");
    files["e-notes.txt"] = std::string(3 << 20, 'n');
    files["f-small.txt"] = "small";
    files["g-photo.jpg"] = test::encode_picture(test::make_picture(2000, 1500), ".jpg");
    files["h-data.bin"] = std::string(1 << 20, 'b');
    files["i-small.jpg"] = test::encode_picture(test::make_picture(200, 150), ".jpg");
    files["j-notes.txt"] = "notes";
    return files;
}

struct ListedRun {
    test::TempDir dir;
    std::vector<std::string> paths;

    explicit ListedRun(const std::map<std::string, std::string>& files)
    {
        for (const auto& [name, bytes] : files) {
            paths.push_back(dir / name);
            test::write_file(paths.back(), bytes);
        }
    }

    std::string command(const std::string& strace_options) const
    {
        std::string command =
            strace_options.empty() ? "" : "strace -f -qq -o /dev/null " + strace_options + " ";
        command += "'" BENCH_RUN "' '' 90 keep";
        for (const std::string& path : paths)
            command += " '" + path + "'";
        return command + " >/dev/null 2>&1";
    }

    // Every entry of the output folder, with its bytes; none when no folder
    // was made.
    std::map<std::string, std::string> outputs() const
    {
        std::map<std::string, std::string> found;
        for (const fs::directory_entry& folder : fs::directory_iterator(dir.path()))
            if (folder.path().filename().string().starts_with("Processed_"))
                for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
                    found[entry.path().filename().string()] = test::read_file(entry.path().string());
        return found;
    }
};

// How many times the run's writing thread makes each system call. Each
// line of the trace starts with its thread's id; the writing thread is the
// one that names itself so.
std::map<std::string, int> calls_of(const ListedRun& run, const std::string& calls)
{
    const test::TempDir trace;
    std::system(run.command("-e trace=" + calls + ",prctl -o '" + (trace / "calls") + "'").c_str());
    std::vector<std::pair<std::string, std::string>> thread_calls;
    std::string writer;
    const std::string text = test::read_file(trace / "calls");
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // strace pads the thread's id to five places.
        const size_t space = line.find(' ');
        const size_t name = line.find_first_not_of(' ', space), paren = line.find('(');
        if (name == std::string::npos || paren == std::string::npos || paren < name)
            continue;
        const std::string thread = line.substr(0, space), call = line.substr(name, paren - name);
        if (call == "prctl" && line.find("\"tobelin-writer\"") != std::string::npos)
            writer = thread;
        thread_calls.emplace_back(thread, call);
    }
    std::map<std::string, int> count;
    for (const auto& [thread, call] : thread_calls)
        if (thread == writer)
            ++count[call];
    return count;
}

bool unnamed_files_work_in(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

TEST(KilledRun, EachOutputIsWholeOrAbsentWhereverTheRunIsKilled)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    const std::map<std::string, std::string> files = mixed_list();
    const ListedRun reference(files);
    ASSERT_EQ(std::system(reference.command("").c_str()), 0);
    const std::map<std::string, std::string> whole = reference.outputs();
    ASSERT_EQ(whole.size(), files.size());

    // Counted on a run of its own: a second run in the same second writes
    // into the same folder, over the outputs already there.
    const std::string calls = "write,copy_file_range,sendfile,utimensat,fchmod,close,linkat,rename";
    std::map<std::string, int> count = calls_of(ListedRun(files), calls);
    ASSERT_GE(count["write"], 5) << "the outputs are written in several calls";
    ASSERT_GE(count["linkat"] + count["rename"], static_cast<int>(files.size()));
    // Kill points spread over every kind of call that the writing makes:
    // its writes and copies, setting the copies' times and permissions,
    // closing, and naming each output.
    std::vector<std::pair<std::string, int>> kills;
    for (const std::string call : {"write", "copy_file_range", "sendfile", "utimensat", "fchmod", "close", "linkat", "rename"}) {
        const int calls_made = count[call];
        const int points = std::min(calls_made, 8);
        for (int k = 1; k <= points; ++k)
            kills.emplace_back(call, std::max(1, calls_made * k / points));
    }
    ASSERT_GE(kills.size(), 30u);


    const bool unnamed = unnamed_files_work_in(reference.dir.path().string());
    int cut_short = 0;
    for (const auto& [call, n] : kills) {
        SCOPED_TRACE(call + " #" + std::to_string(n));
        const ListedRun killed(files);
        std::system(killed.command("-e trace=" + call + " -e inject=" + call + ":signal=SIGKILL:when=" +
                                   std::to_string(n))
                        .c_str());
        const std::map<std::string, std::string> left = killed.outputs();
        cut_short += left.size() < whole.size();

        for (const auto& [name, bytes] : left) {
            if (!whole.count(name)) {
                // Only a hidden name of the writer's own, and only where a
                // file cannot be written without a name.
                EXPECT_FALSE(unnamed) << "left behind: " << name;
                EXPECT_TRUE(name.starts_with(".tobelin-")) << "left behind: " << name;
                continue;
            }
            EXPECT_TRUE(bytes == whole.at(name)) << name << ": " << bytes.size() << " bytes of "
                                                 << whole.at(name).size();
        }
    }
    // Most kills land before the run has named every output.
    EXPECT_GE(cut_short, static_cast<int>(kills.size()) / 2);
}

}  // namespace
}  // namespace tobelin
