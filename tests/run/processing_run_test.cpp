#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "processing/files/path_text.h"
#include "processing/image_workers.h"
#include "processing/processing_run.h"
#include "processing/usable_cores.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Records what the run shows, in order, and answers with fixed option texts.
struct Recorder : RunView {
    std::string name, width, quality = "90%", format = "元の形式のまま";
    std::vector<std::string> events;
    std::string status = "待機中...";
    int maximum = 100, value = 0;
    std::vector<int> values;  // the bar at each redraw
    std::function<void(int)> on_redraw;  // called with the redraw's index
    // Calls of take_window_events, which the run makes while work of its
    // own thread is in hand.
    std::mutex answers_mutex;
    std::condition_variable answered;
    int answers = 0;
    bool wait_for_answers(int n)
    {
        std::unique_lock lock(answers_mutex);
        return answered.wait_for(lock, std::chrono::seconds(30), [&] { return answers >= n; });
    }

    std::string name_text() override { events.push_back("read name"); return name; }
    std::string width_text() override { events.push_back("read width"); return width; }
    std::string quality_text() override { events.push_back("read quality"); return quality; }
    std::string format_text() override { events.push_back("read format"); return format; }
    void set_status(const std::string& text) override { status = text; events.push_back("status " + text); }
    void set_progress_maximum(int m) override { maximum = m; }
    void set_progress_value(int v) override { value = v; }
    void redraw() override
    {
        values.push_back(value);
        if (on_redraw)
            on_redraw(static_cast<int>(values.size()) - 1);
    }
    void take_window_events() override
    {
        {
            std::lock_guard lock(answers_mutex);
            ++answers;
        }
        answered.notify_all();
    }
    void show_warning(const std::string& t, const std::string& m) override { events.push_back("warning " + t + "|" + m); }
    void show_error(const std::string& t, const std::string& m) override { events.push_back("error " + t + "|" + m); }
    void show_info(const std::string& t, const std::string& m) override { events.push_back("info " + t + "|" + m); }
    void clear_list() override { events.push_back("clear"); }

    bool saw(const std::string& prefix) const
    {
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& e) { return e.starts_with(prefix); });
    }
    std::string last() const { return events.empty() ? "" : events.back(); }
};

// The tm fields count years from 1900 and months from 0, so 124 and 2 mean March 2024. mktime
// reads them as local time, and -1 leaves it to find out whether summer time applies. The folder
// name is local time too, so kFolder's text does not depend on the machine's time zone.
const std::time_t kNoon = [] {
    std::tm t{};
    t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 9, t.tm_min = 15, t.tm_sec = 2;
    t.tm_isdst = -1;
    return std::mktime(&t);
}();
const char* const kFolder = "Processed_20240305_091502";

// With the clock fixed, two runs whose first entries lie in the same folder share one output
// folder, and the second adds to or replaces what the first wrote. An empty on_rewritten simply
// means that nobody listens.
void run(const std::vector<std::string>& paths, Recorder& view,
         std::function<void(size_t)> on_rewritten = {})
{
    RunHooks hooks;
    hooks.now = [] { return kNoon; };
    hooks.on_rewritten = std::move(on_rewritten);
    run_processing(paths, view, hooks);
}

// A directory iterator gives entries in no set order, so the names are sorted before they can be
// compared with a list.
std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(test::utf8_path(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Run, FolderNameIsTheLocalTime)
{
    EXPECT_EQ(output_folder_name(kNoon), kFolder);
}

// Comparing the whole event list also shows that none of the option texts was read before the
// warning.
TEST(Run, EmptyListOnlyWarns)
{
    Recorder view;
    run({}, view);
    EXPECT_EQ(view.events, (std::vector<std::string>{"warning 警告|ファイルが選択されていません。"}));
    EXPECT_EQ(view.status, "待機中...");
}

// The width is judged after the output folder has been made but before the quality is read and
// before any status is set, so an empty folder is all that a refusal leaves on disk.
TEST(Run, RefusedWidthsLeaveAnEmptyFolderAndNothingElse)
{
    // 2147483648 is one more than an int holds. The last two literals join into one case: the
    // leading ideographic space would be trimmed, but the no-break space between the eights
    // remains and spoils the number.
    for (const char* width : {"800px", "-800", "+800", "80.0", "8 00", "８００", "12345678901234567890",
                              "2147483648", "0x10", "\u3000"
                              "8\u00A08"}) {
        TempDir dir;
        test::write_file(dir / "a.jpg", "x");
        Recorder view;
        view.width = width;
        run({dir / "a.jpg"}, view);
        EXPECT_EQ(view.last(), "error エラー|横幅には半角数字を入力してください。") << width;
        EXPECT_FALSE(view.saw("read quality")) << width;
        EXPECT_FALSE(view.saw("status")) << width;
        EXPECT_EQ(view.value, 0);
        EXPECT_TRUE(fs::is_empty(dir.path() / kFolder)) << width;
    }
}

// Blank text and any spelling of zero both mean that no width is set. Leading zeros do not make
// the number octal, so "007" is 7, and Unicode white space around the digits is trimmed.
// 2147483647, the largest 32-bit int, is still accepted.
TEST(Run, AcceptedWidths)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"", std::nullopt},       {" \t\u3000 ", std::nullopt}, {"0", std::nullopt},
        {"000", std::nullopt},    {"007", 7},                   {"\u3000800\u00A0\n", 800},
        {"2147483647", 2147483647},
    };
    for (const auto& [text, width] : cases)
        EXPECT_EQ(parse_target_width(text), width) << text;
}

TEST(Run, WritesEveryExistingEntryInOrderAndResets)
{
    TempDir dir;
    fs::create_directory(dir.path() / "other");
    test::write_file(dir / "IMG_1.JPG", test::encode_picture(test::make_picture(200, 100), ".jpg"));
    test::write_file(dir / "notes.TXT", "text");
    test::write_file(dir / "other/b.png", test::encode_picture(test::make_picture(50, 40), ".png"));
    Recorder view;
    view.name = "  Summer Trip 2024 ";
    view.width = " 100 ";
    view.format = "WebPに変換";
    run({dir / "IMG_1.JPG", dir / "notes.TXT", dir / "vanished.jpg", dir / "other/b.png"}, view);

    fs::path out = dir.path() / kFolder;
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"Summer-Trip-2024-1.webp", "Summer-Trip-2024-2.txt",
                                                       "Summer-Trip-2024-3.webp"}));
    // The source is only 50 wide, so this also shows that a width enlarges smaller pictures.
    EXPECT_EQ(test::load_picture((out / "Summer-Trip-2024-3.webp").string()).width(), 100);
    // At each redraw the bar shows how many entries were written before that turn. The third entry
    // is missing, so the fourth still sees 2. Only the end of the run brings the bar to its
    // maximum of 4.
    EXPECT_EQ(view.values, (std::vector<int>{0, 1, 2, 2}));
    EXPECT_EQ(view.maximum, 4);
    EXPECT_EQ(view.value, 4);
    EXPECT_EQ(view.status, "完了！");
    // The options are read once, ahead of all entries. A vanished entry still gets its status
    // line, since its absence is found only at its turn, but the closing count of 3 leaves it out.
    // The list is cleared after the closing box.
    const std::vector<std::string> expected = {
        "read name", "read width", "read quality", "read format",
        "status 処理中... (1/4): IMG_1.JPG", "status 処理中... (2/4): notes.TXT",
        "status 処理中... (3/4): vanished.jpg", "status 処理中... (4/4): b.png", "status 完了！",
        "info 完了|3 個のファイルを処理しました。\n\n保存先:\n" + out.string(), "clear"};
    EXPECT_EQ(view.events, expected);
}

TEST(Run, MissingEntriesTakeNoNumberAndNoCount)
{
    TempDir dir;
    test::write_file(dir / "a.txt", "a");
    test::write_file(dir / "c.txt", "c");
    // A link that leads nowhere, where links can be made; otherwise simply
    // a path that names nothing.
    std::error_code no_links;
    // The overload with an error code does not throw where links cannot be made, and the test then
    // goes on with a path that is simply absent.
    fs::create_symlink(dir / "gone", dir.path() / "dangling.txt", no_links);
    Recorder view;
    view.name = "n";
    run({dir / "a.txt", dir / "dangling.txt", dir / "c.txt"}, view);
    EXPECT_EQ(view.values, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(names_in(dir.path() / kFolder), (std::vector<std::string>{"n-1.txt", "n-2.txt"}));
    EXPECT_TRUE(view.saw("info 完了|2 個"));

    // A run that finds none of its entries still completes: the bar stays at 0 during the run,
    // goes to 2 at the end, and the list is cleared as after any other completed run.
    Recorder all_missing;
    run({dir / "x.txt", dir / "y.txt"}, all_missing);
    EXPECT_EQ(all_missing.values, (std::vector<int>{0, 0}));
    EXPECT_EQ(all_missing.value, 2);
    EXPECT_TRUE(all_missing.saw("info 完了|0 個のファイルを処理しました。"));
    EXPECT_EQ(all_missing.last(), "clear");
}

// Both entries are named "a.txt" and go beside the first one, so they meet in the folder under
// "one". The later entry must win, and both are counted although one file remains.
TEST(Run, SameOutputNameIsWrittenInListOrder)
{
    TempDir dir;
    fs::create_directories(dir.path() / "one");
    fs::create_directories(dir.path() / "two");
    test::write_file(dir / "one/a.txt", "first");
    test::write_file(dir / "two/a.txt", "second");
    Recorder view;
    run({dir / "one/a.txt", dir / "two/a.txt"}, view);
    EXPECT_EQ(test::read_file((dir.path() / "one" / kFolder / "a.txt").string()), "second");
    EXPECT_TRUE(view.saw("info 完了|2 個"));
}

TEST(Run, FileWhereTheFolderShouldGoEndsInTheCatchAll)
{
    TempDir dir;
    test::write_file(dir / "a.txt", "a");
    test::write_file(dir / kFolder, "in the way");
    Recorder view;
    // The bad width proves the order of steps. Making the folder fails first, so the width is
    // never read and the single event is the general error, not the one about digits.
    view.width = "bad";
    run({dir / "a.txt"}, view);
    ASSERT_EQ(view.events.size(), 1u);
    EXPECT_TRUE(view.last().starts_with("error エラー|予期せぬエラーが発生しました:\n")) << view.last();
    EXPECT_EQ(view.status, "待機中...");
}

TEST(Run, FailureAtTheKthEntryStopsThereAndUndoesNothing)
{
    TempDir dir;
    test::write_file(dir / "1.txt", "1");
    test::write_file(dir / "2.txt", "2");
    // A folder exists, so the entry is not passed over as missing; the failure comes when it is to
    // be written. Status and bar stay where its turn left them, 3/4 and 2, the two files already
    // written remain, and the list is not cleared.
    fs::create_directory(dir.path() / "3.txt");  // a folder by the time of the run
    test::write_file(dir / "4.txt", "4");
    Recorder view;
    run({dir / "1.txt", dir / "2.txt", dir / "3.txt", dir / "4.txt"}, view);
    EXPECT_EQ(names_in(dir.path() / kFolder), (std::vector<std::string>{"1.txt", "2.txt"}));
    EXPECT_EQ(view.status, "処理中... (3/4): 3.txt");
    EXPECT_EQ(view.value, 2);
    EXPECT_TRUE(view.last().starts_with("error エラー|予期せぬエラーが発生しました:\n")) << view.last();
    EXPECT_FALSE(view.saw("clear"));
}

TEST(Run, SourcesAreUntouchedByCompletedAndFailedRuns)
{
    TempDir dir;
    test::write_file(dir / "p.jpg", test::encode_picture(test::make_picture(80, 60), ".jpg"));
    test::write_file(dir / "bad.png", "not an image");
    test::write_file(dir / "n.txt", "n");
    std::vector<std::string> sources = {dir / "p.jpg", dir / "bad.png", dir / "n.txt"};
    std::vector<test::FileState> before;
    // The times are set before the state is taken, so the snapshot is of the sources exactly as
    // the runs will find them.
    for (const auto& s : sources) {
        test::set_old_times(s);
        before.push_back(test::file_state(s));
    }
    Recorder completed;
    completed.width = "40";
    // The damaged picture makes the run print a line, which is captured to keep it out of the
    // test's output. It does not end the run: the first run must still reach its info box.
    testing::internal::CaptureStdout();
    run(sources, completed);
    Recorder failed;
    failed.name = "x/y";  // every output name fails
    run(sources, failed);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(completed.saw("info"));
    EXPECT_TRUE(failed.saw("error"));
    for (size_t i = 0; i < sources.size(); ++i)
        EXPECT_EQ(test::file_state(sources[i]), before[i]) << sources[i];
}

TEST(Run, OutputFolderBesideTheFirstEntryByItsText)
{
    TempDir dir;
    // The current folder belongs to the whole process, so it is put back before the temporary
    // folder goes away. The checks in between are EXPECTs, which do not return early and so cannot
    // skip the restoring line.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    test::write_file("a.txt", "a");
    fs::create_directories("pics");
    test::write_file("pics/b.txt", "b");
    Recorder relative;
    run({"a.txt"}, relative);
    EXPECT_TRUE(relative.saw(std::string("info 完了|1 個のファイルを処理しました。\n\n保存先:\n") + kFolder));
    EXPECT_TRUE(fs::exists(dir.path() / kFolder / "a.txt"));
    Recorder nested;
    // The doubled slash disappears from the folder shown, which is "pics" joined with the folder
    // name. The second entry comes from another folder, yet its output also goes beside the first.
    run({"pics//b.txt", "a.txt"}, nested);
    EXPECT_TRUE(nested.saw("info 完了|2 個のファイルを処理しました。\n\n保存先:\n" + join_path("pics", kFolder)));
    EXPECT_EQ(names_in(dir.path() / "pics" / kFolder), (std::vector<std::string>{"a.txt", "b.txt"}));
    fs::current_path(cwd);
}

TEST(Run, EntriesFollowThePathRulesOfThisPlatform)
{
    TempDir dir;
    fs::create_directory(dir.path() / "photos");
    if (kPlatformPathStyle == PathStyle::windows) {
        // Backslashes separate, the output folder goes beside the first
        // entry, and a drive-relative entry ("C:a.txt") is read from the
        // current folder of its drive.
        const std::string photos = dir / "photos";
        const std::string first = photos + "\\写真 ONE.txt";
        test::write_file(first, "one");
        test::write_file(dir / "drive.txt", "drive");
        // An earlier output whose name differs only in case is the same file.
        fs::create_directory(test::fs_path(photos) / kFolder);
        test::write_file(photos + "\\" + kFolder + "\\DRIVE.TXT", "earlier");
        const fs::path cwd = fs::current_path();
        fs::current_path(dir.path());
        Recorder view;
        // root_name() is the drive without a separator, so the joined text is drive-relative and
        // finds drive.txt only because the current folder was changed above.
        run({first, test::utf8_path(dir.path().root_name()) + "drive.txt"}, view);
        fs::current_path(cwd);
        EXPECT_TRUE(view.saw("status 処理中... (1/2): 写真 ONE.txt")) << view.last();
        EXPECT_TRUE(view.saw("info 完了|2 個のファイルを処理しました。\n\n保存先:\n" + photos + "\\" +
                             kFolder)) << view.last();
        const std::vector<std::string> names = names_in(test::fs_path(photos) / kFolder);
        // Two names, not three, show that the earlier DRIVE.TXT was replaced and not joined by a
        // second file. It sorts first, since the other name starts with a byte above ASCII; only
        // its content is checked, not which case its name has kept.
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[1], "写真-one.txt");
        EXPECT_EQ(test::read_file(photos + "\\" + kFolder + "\\drive.txt"), "drive");
        return;
    }
    // A backslash and a colon are characters of a name here.
    const std::vector<std::string> paths = {dir / "photos/a\\b.txt", dir / "photos/C:foo.TXT"};
    test::write_file(paths[0], "ab");
    test::write_file(paths[1], "foo");
    Recorder view;
    run(paths, view);
    EXPECT_TRUE(view.saw("status 処理中... (1/2): a\\b.txt"));
    EXPECT_TRUE(view.saw("info 完了|2 個のファイルを処理しました。\n\n保存先:\n" + (dir / "photos/") + kFolder));
    // The colon does not cut off a drive and the backslash does not cut off a folder, so both
    // survive in the output names. The check after this one shows that nothing was created outside
    // "photos".
    EXPECT_EQ(names_in(dir.path() / "photos" / kFolder), (std::vector<std::string>{"a\\b.txt", "c:foo.txt"}));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"photos"}));
}

}  // namespace
}  // namespace tobelin

namespace tobelin {
namespace {

// Follows the workers: the entries they have rewritten ahead of their turn.
class Rewrites {
public:
    // The function returned points back at this object, so the object must outlive each run that
    // was given it. The index is inserted under the mutex before the notification, so a waiter
    // cannot miss it.
    std::function<void(size_t)> hook()
    {
        return [this](size_t index) {
            std::lock_guard lock(mutex_);
            done_.insert(index);
            changed_.notify_all();
        };
    }
    // Waits until the workers have rewritten all of `entries`; the time
    // limit only keeps a broken run from hanging the test.
    bool wait_for(const std::vector<size_t>& entries)
    {
        // Returns false if the limit passes first. The wait tests its condition before sleeping,
        // so entries rewritten earlier count as well.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
            return std::all_of(entries.begin(), entries.end(),
                               [&](size_t entry) { return done_.count(entry) > 0; });
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<size_t> done_;
};

// The worker threads of this process that are alive now, where the system
// tells; -1 where it does not.
int live_workers()
{
    return test::threads_named("tobelin-worker").value_or(-1);
}

// Images are rewritten ahead on worker threads; these pin down that the run
// still behaves as one pass in list order.
class Overlap : public ::testing::Test {
protected:
    // Each picture has its own width, 400 for p0 up to 405 for p5, so an output that is not scaled
    // tells which entry it came from.
    void SetUp() override
    {
        for (int i = 0; i < 6; ++i) {
            std::string name = dir / ("p" + std::to_string(i) + ".jpg");
            test::write_file(name, test::encode_picture(test::make_picture(400 + i, 300), ".jpg"));
            paths.push_back(name);
        }
    }
    TempDir dir;
    std::vector<std::string> paths;
};

TEST_F(Overlap, EntryRemovedBeforeItsTurnIsSkippedThoughAlreadyRead)
{
    Recorder view;
    view.name = "n";
    Rewrites rewrites;
    // Redraw 2 is the turn of the third entry. By then entries 3 and 4 have finished results, so
    // removing the source of entry 4 shows that existence is judged at the entry's own turn: the
    // ready result is dropped and its number goes to the next file.
    view.on_redraw = [&](int index) {
        if (index == 2) {
            // A failed ASSERT leaves only this lambda; the run itself still goes on to its end.
            ASSERT_TRUE(rewrites.wait_for({3, 4}));
            fs::remove(paths[4]);
        }
    };
    run(paths, view, rewrites.hook());
    EXPECT_EQ(names_in(dir.path() / kFolder),
              (std::vector<std::string>{"n-1.jpg", "n-2.jpg", "n-3.jpg", "n-4.jpg", "n-5.jpg"}));
    // n-5 is the sixth entry: 405 wide.
    EXPECT_EQ(test::load_picture((dir.path() / kFolder / "n-5.jpg").string()).width(), 405);
    EXPECT_EQ(view.values, (std::vector<int>{0, 1, 2, 3, 4, 4}));
}

TEST_F(Overlap, WhileAnImageIsInHandTheRunKeepsTakingWindowEvents)
{
    // The first image is held on its worker until the run, waiting for it,
    // has taken the window's events a few times; a run that only waits
    // would hold it until the limit.
    Recorder view;
    std::atomic<bool> answered_while_held = false;
    run(paths, view, [&](size_t index) {
        if (index != 0)
            return;
        answered_while_held = view.wait_for_answers(5);
    });
    EXPECT_TRUE(answered_while_held);
    EXPECT_EQ(names_in(dir.path() / kFolder).size(), paths.size());
    EXPECT_TRUE(view.saw("info 完了|6 個のファイルを処理しました。"));
}

TEST_F(Overlap, FailureAtAnEntryLeavesTheLaterOnesUnwrittenThoughEncoded)
{
    fs::remove(paths[2]);
    fs::create_directory(paths[2]);  // a folder named like an image: writing it fails
    Recorder view;
    Rewrites rewrites;
    // Holding the run at the turn of the bad entry until 3, 4 and 5 are rewritten makes sure that
    // finished results exist when the failure comes. They must be discarded: p0 and p1, written at
    // their own turns, are the only files left.
    view.on_redraw = [&](int index) {
        if (index == 2) {
            ASSERT_TRUE(rewrites.wait_for({3, 4, 5}));
        }
    };
    testing::internal::CaptureStdout();
    run(paths, view, rewrites.hook());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(names_in(dir.path() / kFolder), (std::vector<std::string>{"p0.jpg", "p1.jpg"}));
    EXPECT_EQ(view.status, "処理中... (3/6): p2.jpg");
    EXPECT_EQ(view.value, 2);
    EXPECT_TRUE(view.last().starts_with("error "));
}

TEST_F(Overlap, ImagesBehindASlowOneGoOnWhileItIsWorkedOn)
{
    // An animation first in a long list holds one worker for a long time;
    // the other workers must go on with the images behind it, well beyond
    // a few per core, while it is worked on.
    const size_t cores = static_cast<size_t>(usable_cores());
    if (cores < 2)
        GTEST_SKIP() << "one core: no other worker to go on";
    std::vector<std::string> many;
    std::vector<size_t> behind;
    const std::string photo = test::encode_picture(test::make_picture(16, 12), ".jpg");
    for (size_t i = 0; i < 20 * cores; ++i) {
        many.push_back(dir / ("m" + std::to_string(i) + ".jpg"));
        test::write_file(many.back(), photo);
        if (i > 0)
            behind.push_back(i);
    }
    Rewrites rewrites;
    std::promise<void> slow_one_may_end;
    std::shared_future<void> gate = slow_one_may_end.get_future().share();
    auto hook = rewrites.hook();
    bool behind_done = false;
    std::thread watcher([&] {
        behind_done = rewrites.wait_for(behind);
        slow_one_may_end.set_value();
    });
    Recorder view;
    run(many, view, [&](size_t index) {
        if (index == 0)
            gate.wait();  // the slow image, held until all behind it are done
        hook(index);
    });
    watcher.join();
    EXPECT_TRUE(behind_done) << "the images behind the slow one waited for it";
    EXPECT_EQ(names_in(dir.path() / kFolder).size(), many.size());
}

TEST_F(Overlap, EveryWorkerHasEndedBeforeABoxIsShown)
{
    // A box runs an event loop in which the window may handle a drop; no
    // worker may be left then that reads the run's list.
    if (live_workers() < 0)
        GTEST_SKIP() << "this system does not tell its threads' names";
    // Counts the workers at the moment a box is asked for, before the event is recorded, in both
    // the box that ends a good run and the one that ends a failed run.
    struct BoxWatch : Recorder {
        std::vector<int> workers_at_box;
        void show_info(const std::string& t, const std::string& m) override
        {
            workers_at_box.push_back(live_workers());
            Recorder::show_info(t, m);
        }
        void show_error(const std::string& t, const std::string& m) override
        {
            workers_at_box.push_back(live_workers());
            Recorder::show_error(t, m);
        }
    };
    auto watch = [&](BoxWatch& view) {
        Rewrites rewrites;
        // Finding live workers during the run gives the zero at the box its meaning. Without this
        // check, a count that never saw a worker would pass as well.
        view.on_redraw = [&](int index) {
            if (index == 0) {
                ASSERT_TRUE(rewrites.wait_for({0}));
                EXPECT_GT(live_workers(), 0);
            }
        };
        testing::internal::CaptureStdout();
        run(paths, view, rewrites.hook());
        testing::internal::GetCapturedStdout();
    };
    BoxWatch completed;
    watch(completed);
    EXPECT_TRUE(completed.saw("info 完了|6 個"));
    // One element also means one box: a second box would add a second count.
    EXPECT_EQ(completed.workers_at_box, std::vector<int>{0});

    fs::remove(paths[3]);
    fs::create_directory(paths[3]);
    BoxWatch failed;
    watch(failed);
    EXPECT_TRUE(failed.last().starts_with("error "));
    EXPECT_EQ(failed.workers_at_box, std::vector<int>{0});
}

TEST_F(Overlap, EachFailureLineDescribesItsOwnFileOnly)
{
    // Damaged files of two kinds, side by side on the workers; libvips
    // keeps one error text for the process.
    for (int i = 0; i < 6; ++i) {
        // Odd entries become plain text and even ones lose the second half of their bytes, which
        // gives three failures of each kind.
        std::string bytes = test::read_file(paths[i]);
        test::write_file(paths[i], i % 2 ? "not an image at all, though named .jpg"
                                         : bytes.substr(0, bytes.size() / 2));
    }
    // Which failures coincide on the workers differs from run to run, so several rounds give a
    // mix-up more chances to appear.
    for (int round = 0; round < 3; ++round) {
        Recorder view;
        view.format = "WebPに変換";
        testing::internal::CaptureStdout();
        run(paths, view);
        std::string console = testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        for (size_t start = 0, end; (end = console.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(console.substr(start, end - start));
        // The loops below index six lines, so the test must stop here if there are fewer. More
        // than six would mean that a failure was reported twice or spilled over several lines.
        ASSERT_EQ(lines.size(), 6u) << console;
        // The cut JPEGs' lines first ("JPEG: " sorts before "Not a").
        std::sort(lines.begin(), lines.end());
        // libjpeg's words for a cut file vary between its versions.
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(lines[i].starts_with("画像処理エラー: JPEG: ")) << lines[i];
            EXPECT_NE(lines[i].find("remature end of"), std::string::npos) << lines[i];
            // The three cut files must give the very same words. Text left over from another
            // file's failure would make one of the lines longer or different.
            EXPECT_EQ(lines[i], lines[0]);
        }
        for (int i = 3; i < 6; ++i)
            EXPECT_EQ(lines[i], "画像処理エラー: Not a JPEG, PNG, WebP, TIFF, GIF or BMP image");
    }
}

TEST(Run, AFifoInTheListEndsTheRunInsteadOfHoldingIt)
{
    TempDir dir;
    test::write_file(dir / "a.txt", "a");
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and here
    // nobody does. The entry must therefore be refused as not a regular file, first when it is
    // rewritten as an image and then when it is copied, which ends the run.
    if (!test::make_fifo(dir / "b.jpg"))
        GTEST_SKIP() << "this system has no FIFOs in its folders";
    Recorder view;
    testing::internal::CaptureStdout();
    run({dir / "a.txt", dir / "b.jpg"}, view);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(console.find("not a regular file") != std::string::npos) << console;
    EXPECT_TRUE(view.last().starts_with("error エラー|予期せぬエラーが発生しました:\nCannot copy")) << view.last();
    EXPECT_EQ(names_in(dir.path() / kFolder), std::vector<std::string>{"a.txt"});
}

// Heights grow from 300 to 1300 while the widths stay 400 to 405, so the width still identifies
// the entry: n-1 must be 400 wide and n-6 must be 405, whatever order the workers chose.
TEST_F(Overlap, EachOutputComesFromItsOwnEntryThoughBiggerFilesGoFirst)
{
    // Later entries are bigger files, so workers take them before earlier ones.
    for (int i = 0; i < 6; ++i)
        test::write_file(paths[i], test::encode_picture(test::make_picture(400 + i, 300 + 200 * i), ".jpg"));
    Recorder view;
    view.name = "n";
    run(paths, view);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(test::load_picture((dir.path() / kFolder / ("n-" + std::to_string(i + 1) + ".jpg")).string())
                      .width(),
                  400 + i);
}

// JPEG jobs for the first `count` of `paths`, scaled to `width` if given.
std::vector<std::optional<ImageJob>> jpeg_jobs(const std::vector<std::string>& paths, size_t count,
                                               std::optional<int> width)
{
    std::vector<std::optional<ImageJob>> jobs;
    for (size_t i = 0; i < count; ++i)
        jobs.push_back(ImageJob{paths[i], {ImageFormat::jpeg, width, 90}});
    return jobs;
}

TEST_F(Overlap, FullMemoryBudgetStillLetsTheAwaitedEntryStart)
{
    // With every result over budget only the entry taken next may start;
    // the run must still get every entry, in order.
    ImageWorkers workers(jpeg_jobs(paths, paths.size(), std::nullopt), 2, 8, /*waiting_bytes_limit=*/1);
    for (size_t i = 0; i < paths.size(); ++i) {
        Rewritten result = workers.take(i);
        ASSERT_TRUE(result.bytes) << result.failure;
        // The same file is overwritten in each round, so the width read back belongs to the result
        // just taken.
        std::string copy = dir / "check.jpg";
        test::write_file(copy, result.bytes->joined());
        EXPECT_EQ(test::load_picture(copy).width(), 400 + static_cast<int>(i));
    }
}

TEST_F(Overlap, AnOutputWithoutRoomToWaitIsRewrittenOnlyAtItsTurn)
{
    // No room for any output to wait: a job ahead of its turn is deferred
    // once its header is read, and done when the run comes to it, so the
    // rewrites go in list order though the biggest file would go first.
    std::mutex mutex;
    std::vector<size_t> rewritten;
    ImageWorkers workers(jpeg_jobs(paths, paths.size(), 200), 2, 8, /*waiting_bytes_limit=*/1,
                         [&](size_t index) {
                             std::lock_guard lock(mutex);
                             rewritten.push_back(index);
                         });
    for (size_t i = 0; i < paths.size(); ++i) {
        Rewritten result = workers.take(i);
        ASSERT_TRUE(result.bytes) << result.failure;
        // Deferring is a matter between the workers: take() must come back with the finished
        // bytes, not with the note that the job was put off.
        EXPECT_FALSE(result.deferred);
        std::string copy = dir / "check.jpg";
        test::write_file(copy, result.bytes->joined());
        EXPECT_EQ(test::load_picture(copy).width(), 200);
    }
    // `workers` is still alive at this point, so the list is read under the same lock that the
    // hook uses.
    std::lock_guard lock(mutex);
    EXPECT_EQ(rewritten, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
}

// The threads each started job was given, by entry.
struct Starts {
    std::mutex mutex;
    std::map<size_t, int> threads;
    std::function<void(size_t, int)> hook()
    {
        return [this](size_t index, int n) {
            std::lock_guard lock(mutex);
            threads[index] = n;
        };
    }
};

TEST_F(Overlap, TheEntryTheRunAwaitsStartsBeforeBiggerOnesAhead)
{
    // Later entries are bigger files; one worker still starts with the
    // entry that the run takes first, and only then the biggest ahead.
    for (int i = 0; i < 6; ++i)
        test::write_file(paths[i], test::encode_picture(test::make_picture(400, 300 + 200 * i), ".jpg"));
    std::mutex mutex;
    std::vector<size_t> started;
    std::promise<void> all_started;
    {
        ImageWorkers workers(jpeg_jobs(paths, paths.size(), 200), 1, 8, kWaitingBytesLimit, {},
                             [&](size_t index, int) {
                                 std::lock_guard lock(mutex);
                                 started.push_back(index);
                                 if (started.size() == paths.size())
                                     all_started.set_value();
                             });
        all_started.get_future().wait();
        for (size_t i = 0; i < paths.size(); ++i)
            ASSERT_TRUE(workers.take(i).bytes);
    }
    EXPECT_EQ(started, (std::vector<size_t>{0, 5, 4, 3, 2, 1}));
}

TEST(Cores, TheUsableOnesFollowTheProcessAffinity)
{
    const int all = usable_cores();
    ASSERT_GE(all, 1);
    for (int cpus : {1, 2}) {
        if (cpus > all)
            continue;
        test::CpuLimit limit(cpus);
        if (!limit.active())
            GTEST_SKIP() << "this system does not narrow a process's CPUs";
        EXPECT_EQ(usable_cores(), cpus);
    }
    EXPECT_EQ(usable_cores(), all);
}

TEST_F(Overlap, TheRunStartsOneWorkerForEachUsableCore)
{
    const int all = usable_cores();
    if (all < 2)
        GTEST_SKIP() << "one core: no narrower set to run on";
    if (live_workers() < 0)
        GTEST_SKIP() << "this system does not tell its threads' names";
    const int cpus = all > 2 ? 2 : 1;
    test::CpuLimit limit(cpus);
    if (!limit.active())
        GTEST_SKIP() << "this system does not narrow a process's CPUs";
    // A thread just joined may still be listed for a moment: an earlier
    // test's workers must be gone before these are counted.
    ASSERT_TRUE(test::wait_until([] { return live_workers() == 0; })) << "an earlier run's workers live on";
    std::mutex mutex;
    std::set<int> counts;
    Recorder view;
    run(paths, view, [&](size_t) {
        std::lock_guard lock(mutex);
        counts.insert(live_workers());
    });
    EXPECT_TRUE(view.saw("info 完了|6 個")) << view.last();
    EXPECT_EQ(counts, std::set<int>{cpus});
}

TEST_F(Overlap, TheOnlyImageOfARunGetsEveryWorkersThread)
{
    Starts starts;
    {
        ImageWorkers workers(jpeg_jobs(paths, 1, 200), 2, 8, kWaitingBytesLimit, {}, starts.hook());
        ASSERT_TRUE(workers.take(0).bytes);
    }
    // Both workers' threads go to entry 0, since no other image is there for the second worker.
    EXPECT_EQ(starts.threads, (std::map<size_t, int>{{0, 2}}));
}

TEST_F(Overlap, WhileImagesRemainForEveryWorkerEachJobHasOneThread)
{
    Starts starts;
    {
        ImageWorkers workers(jpeg_jobs(paths, 4, 200), 2, 8, kWaitingBytesLimit, {}, starts.hook());
        for (size_t i = 0; i < 4; ++i)
            ASSERT_TRUE(workers.take(i).bytes);
    }
    // The first three start with at least one other image left; the last
    // may find the other worker idle.
    ASSERT_EQ(starts.threads.size(), 4u);
    // Which entry starts last is not fixed, so the counts are sorted before they are compared: 1,
    // 1, 2, 1 becomes 1, 1, 1, 2, and the largest is left open.
    std::vector<int> sorted;
    for (const auto& [index, n] : starts.threads)
        sorted.push_back(n);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::vector<int>(sorted.begin(), sorted.begin() + 3), (std::vector<int>{1, 1, 1}));
}

TEST_F(Overlap, ImagesThatTheRunPassesOverLeaveTheirThreadsToTheRest)
{
    // Four workers, a window of one entry: entry 0 starts and is held; the
    // run then passes over 1 and 2, so entry 3 is one of two images left.
    std::promise<void> started, go;
    std::shared_future<void> go_signal = go.get_future().share();
    Starts starts;
    auto hook = [&, record = starts.hook()](size_t index, int n) {
        record(index, n);
        if (index == 0) {
            started.set_value();
            go_signal.wait();
        }
    };
    {
        ImageWorkers workers(jpeg_jobs(paths, 4, 200), 4, 1, kWaitingBytesLimit, {}, hook);
        // Skipping before entry 0 has started could change the number of images left when its
        // threads are chosen. Here it starts with four images for four workers and so gets one
        // thread.
        started.get_future().wait();
        workers.skip(2);
        Rewritten last = workers.take(3);
        // Released only after entry 3 is done, so that entry 3 shares the four threads with one
        // other image and gets two. It also has to come before the ASSERT: leaving the block with
        // entry 0 still held would strand its worker.
        go.set_value();
        ASSERT_TRUE(last.bytes) << last.failure;
    }
    // Entries 1 and 2 do not appear because the window of one kept them from starting before the
    // run passed over them.
    EXPECT_EQ(starts.threads, (std::map<size_t, int>{{0, 1}, {3, 2}}));
}

TEST(Rewrite, SeveralThreadsComputeThePictureThatOneDoes)
{
    // More threads ask for the picture in other pieces; every piece must
    // come out as when one thread asks for all of it.
    struct Case {
        const char* name;
        vips::VImage picture;
        RewriteSettings settings;
    };
    // The cases shrink a JPEG from 1200 to 301, enlarge a PNG from 300 to 1000, and turn a JPEG
    // into WebP while scaling it from 900 to 500.
    const Case cases[] = {
        {"reduced.jpg", test::make_picture(1200, 900), {ImageFormat::jpeg, 301, 90}},
        {"enlarged.png", test::make_picture(300, 200, 4), {ImageFormat::png, 1000, std::nullopt}},
        {"webp.jpg", test::make_picture(900, 700), {ImageFormat::webp, 500, 80}},
    };
    TempDir dir;
    load_image_library();
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        // The suffix chooses the format in which the source is encoded. The output's format comes
        // from the settings, so "webp.jpg" is a JPEG on the way in and WebP on the way out.
        const std::string suffix = std::string(c.name).substr(std::string(c.name).find('.'));
        test::write_file(path, test::encode_picture(c.picture, suffix));
        std::vector<std::string> outputs;
        // One thread comes first because outputs[0] is the reference for the other two. Whole
        // encoded files are compared, so a difference that reaches the encoded data fails the
        // test.
        for (int threads : {1, 2, 4}) {
            RewriteSettings settings = c.settings;
            settings.threads = threads;
            Rewritten result = rewrite_to_memory(path, settings);
            ASSERT_TRUE(result.bytes) << c.name << ": " << result.failure;
            outputs.push_back(result.bytes->joined());
        }
        EXPECT_EQ(outputs[1], outputs[0]) << c.name;
        EXPECT_EQ(outputs[2], outputs[0]) << c.name;
    }
}

TEST_F(Overlap, SameOutputNameIsStillWrittenInListOrder)
{
    fs::create_directory(dir.path() / "b");
    test::write_file(dir / "b/p0.jpg", test::encode_picture(test::make_picture(123, 50), ".jpg"));
    // Appended as the seventh entry, so it shares its output name with the first one and comes
    // long after it.
    paths.push_back(dir / "b/p0.jpg");
    Recorder view;
    view.width = "100";
    run(paths, view);
    // Scaled to 100 wide, the first entry would be 75 high, so the height tells the two apart. All
    // seven entries are counted, although one output replaced another.
    EXPECT_EQ(test::load_picture((dir.path() / kFolder / "p0.jpg").string()).height(), 40)
        << "the later entry (123x50) replaces the first (400x300)";
    EXPECT_TRUE(view.saw("info 完了|7 個"));
}

}  // namespace
}  // namespace tobelin
