/*
 * Drives the window with real X input while the test itself runs the window's event loop, so the
 * EndToEnd tests wait for helper programs by pumping events instead of blocking. Whatever will
 * answer a modal box must be started, or hooked in as a Tcl command, before the run button is
 * clicked: handling that click can lead straight into the box. The results are then read from the
 * output folder and from the widgets. The two Program tests start the built program as a child
 * instead, and see only its window, output and exit status.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "tests/window/window_fixture.h"

namespace tobelin {
namespace {

namespace fs = std::filesystem;
using test::Process;
using test::TempDir;

class EndToEnd : public test::WindowTest {
protected:
    // Real input from another program; the window keeps handling events.
    void input(const std::vector<std::string>& xdotool_args)
    {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), xdotool_args.begin(), xdotool_args.end());
        // Polled through finished(), because a blocking wait() here would stop the window from
        // handling the very events being sent. A failed ASSERT leaves only this helper, and the
        // calling test goes on.
        Process process(argv);
        ASSERT_TRUE(pump_until([&] { return process.finished(); }));
        // The server has every event that xdotool made; update fetches and
        // handles them all.
        update();
    }
    void click(const std::string& widget, int dx = 10, int dy = 8)
    {
        auto [x, y] = at(widget, dx, dy);
        input({"mousemove", x, y, "click", "1"});
    }
    // The caller must keep the returned Process in a variable: its destructor ends the script, so
    // a discarded result would leave the box unanswered. Returning it by value works without a
    // copy constructor because the temporary is built in place.
    Process close_box(const char* title) { return Process({SOURCE_DIR "/tests/window/close_box.sh", title}); }
};

TEST_F(EndToEnd, WholeJobThroughTheRealWindow)
{
    TempDir dir;
    const std::vector<std::string> files = {dir / "My Trip.JPG", dir / "写真 2.png", dir / "notes.txt"};
    test::write_file(files[0], test::encode_picture(test::make_picture(1600, 1200), ".jpg"));
    test::write_file(files[1], test::encode_picture(test::make_picture(800, 533, 4), ".png"));
    test::write_file(files[2], "plain text");
    // Recorded before the drag, so that the comparison at the end covers everything the window
    // does with the originals.
    std::vector<test::FileState> before;
    for (const auto& f : files)
        before.push_back(test::file_state(f));

    // Drag the files in from another program.
    test::DragSource source(files);
    auto [lx, ly] = at(app->listbox, 100, 80);
    ASSERT_EQ(drag(source, std::stoi(lx), std::stoi(ly)), 0);
    EXPECT_EQ(app->paths(), files);

    // Type the options, choose WebP with the keyboard.
    click(app->entry_name);
    input({"type", "--delay", "20", "Summer Trip"});
    click(app->entry_width);
    // The leading space is deliberate: the run must still read the width as 400, as the output
    // sizes below show.
    input({"type", "--delay", "20", " 400"});
    click(app->combo_format);
    input({"key", "Down", "key", "Return"});
    // Checked before the run, which clears these fields when it completes.
    EXPECT_EQ(tk_text({app->entry_name, "get"}), "Summer Trip");
    EXPECT_EQ(tk_text({app->combo_format, "get"}), "WebPに変換");

    // Press the run button; close the completion box with a real key.
    Process answer = close_box("完了");
    click(".frame_btn.btn_run");
    ASSERT_TRUE(pump_until([&] { return answer.finished(); }, std::chrono::seconds(30)));
    EXPECT_EQ(answer.wait(), 0) << "no completion box";
    // The box closing is not yet the end: the run resets the list afterwards, so an empty list is
    // the sign to go on.
    ASSERT_TRUE(pump_until([&] { return app->paths().empty(); }));

    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.is_directory())
            folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(folders[0].filename().string().starts_with("Processed_"));
    // "Processed_" takes 10 characters, which leaves 15 for the rest of the name.
    EXPECT_EQ(folders[0].filename().string().size(), 25u);
    const std::string out = folders[0].string();
    EXPECT_EQ(test::loader_of(out + "/Summer-Trip-1.webp"), "webp");
    // 1600x1200 at width 400 gives 300 rows; 800x533 gives 266.5, expected as 266. The numbers in
    // the names follow the list order, and the text file takes one too, with its bytes unchanged.
    EXPECT_EQ(test::load_picture(out + "/Summer-Trip-1.webp").width(), 400);
    EXPECT_EQ(test::load_picture(out + "/Summer-Trip-1.webp").height(), 300);
    EXPECT_EQ(test::loader_of(out + "/Summer-Trip-2.webp"), "webp");
    EXPECT_EQ(test::load_picture(out + "/Summer-Trip-2.webp").height(), 266);
    EXPECT_EQ(test::read_file(out + "/Summer-Trip-3.txt"), "plain text");

    EXPECT_TRUE(listbox_rows().empty());
    EXPECT_EQ(tk_text({app->entry_name, "get"}), "");
    EXPECT_EQ(tk_text({app->entry_width, "get"}), "");
    EXPECT_EQ(tk_text({app->combo_quality, "get"}), "90%");
    EXPECT_EQ(tk_text({app->combo_format, "get"}), "元の形式のまま");
    EXPECT_EQ(tk_text({app->lbl_status, "cget", "-text"}), "待機中...");
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(test::file_state(files[i]), before[i]) << files[i];
}

TEST_F(EndToEnd, RefusedWidthShowsItsErrorBoxAndKeepsTheWindow)
{
    TempDir dir;
    test::write_file(dir / "a.txt", "a");
    app->add_file_to_list(dir / "a.txt");
    app->tk({app->entry_width, "insert", 0, "800px"});
    Process answer = close_box("エラー");
    click(".frame_btn.btn_run");
    ASSERT_TRUE(pump_until([&] { return answer.finished(); }, std::chrono::seconds(20)));
    EXPECT_EQ(answer.wait(), 0) << "no error box";
    // Unlike a completed run, a refused one resets nothing, so the user can correct the width and
    // try again.
    EXPECT_EQ(app->paths().size(), 1u);
    EXPECT_EQ(tk_text({app->entry_width, "get"}), "800px");
}

TEST_F(EndToEnd, DropWhileTheCompletionBoxIsOpenChangesNothing)
{
    TempDir dir;
    test::write_file(dir / "a.txt", "a");
    test::write_file(dir / "late.txt", "late");
    app->add_file_to_list(dir / "a.txt");

    // Follow every drop onto the list: how long the list is once the
    // window's own handler has run. The completion box closes only after
    // the drop has arrived (or, should it never come, after a long wait).
    std::vector<size_t> list_sizes_at_drop;
    // Held outside the lambda, since a Process local to it would be ended on return. The null
    // check lets both the drop and the timeout ask for the box to be closed, while only the first
    // starts the script.
    std::unique_ptr<Process> closer;
    auto close_the_box = [&] {
        if (!closer)
            closer = std::make_unique<Process>(
                std::vector<std::string>{SOURCE_DIR "/tests/window/close_box.sh", "完了"});
    };
    create_command(app->interp(), "::test::dropped", [&](const std::vector<Tcl_Obj*>&) {
        list_sizes_at_drop.push_back(app->paths().size());
        if (app->run_in_progress())
            close_the_box();
        return TclObj();
    });
    create_command(app->interp(), "::test::give_up", [&](const std::vector<Tcl_Obj*>&) {
        close_the_box();
        return TclObj();
    });
    // The "+" appends to the binding, so the window's own handler stays and runs first; without it
    // the test's command would replace that handler.
    app->tk({"bind", app->listbox, "<<Drop>>", "+::test::dropped"});
    // If the drop never comes, this still gets the box closed, and the test fails on its
    // expectations rather than hanging in the box.
    app->tk({"after", 30000, "::test::give_up"});

    test::DragSource source({dir / "late.txt"});
    auto [lx, ly] = at(app->listbox, 40, 20);
    std::vector<std::string> drag_when_done = {SOURCE_DIR "/tests/window/answer_window.sh", "完了", lx, ly,
                                               "exec", "--sync"};
    for (std::string& word : source.drag_to(std::stoi(lx), std::stoi(ly)))
        drag_when_done.push_back(std::move(word));
    Process dragger(drag_when_done);

    click(".frame_btn.btn_run");
    ASSERT_TRUE(pump_until([&] { return dragger.finished(); }));
    EXPECT_EQ(dragger.wait(), 0) << "no completion box";
    // One entry means one drop arrived, and its value 1 means the list still held only a.txt; an
    // accepted drop would have given 2.
    ASSERT_EQ(list_sizes_at_drop, std::vector<size_t>{1}) << "the drop must arrive while the box is open";
    EXPECT_TRUE(app->paths().empty()) << "the completed run resets the list";
    EXPECT_FALSE(app->run_in_progress());

    // The window goes on working: the same drag now adds the file.
    ASSERT_EQ(drag(source, std::stoi(lx), std::stoi(ly)), 0);
    EXPECT_EQ(app->paths(), std::vector<std::string>{dir / "late.txt"});
    EXPECT_EQ(listbox_rows(), std::vector<std::string>{dir / "late.txt"});
}

TEST_F(EndToEnd, RequestToCloseDuringTheCompletionBoxIsPassedOver)
{
    TempDir dir;
    test::write_file(dir / "a.txt", "a");
    app->add_file_to_list(dir / "a.txt");
    // Once the box is up, the window manager's request to close the main
    // window; once the window has handled it, Return for the box.
    Process closer({SOURCE_DIR "/tests/window/answer_window.sh", "完了", "300", "350", "exec",
                    BINARY_DIR "/tests/close_window", "Tobelin"});
    std::unique_ptr<Process> answer;
    auto answer_box = [&] {
        if (!answer)
            answer = std::make_unique<Process>(
                std::vector<std::string>{SOURCE_DIR "/tests/window/close_box.sh", "完了"});
    };
    int requests_during_run = 0;
    create_command(app->interp(), "::test::close_seen", [&](const std::vector<Tcl_Obj*>&) {
        // Adds 1 only if the request arrives during a run, so a count of 0 below would mean that
        // the case was not exercised.
        requests_during_run += app->run_in_progress();
        answer_box();
        return TclObj();
    });
    create_command(app->interp(), "::test::give_up", [&](const std::vector<Tcl_Obj*>&) {
        answer_box();
        return TclObj();
    });
    // A "leave" trace fires after the command has returned, so the box is answered only once the
    // close request has been fully handled.
    app->tk({"trace", "add", "execution", "::tobelin::close_window", "leave", "::test::close_seen"});
    app->tk({"after", 20000, "::test::give_up"});
    click(".frame_btn.btn_run");
    // `answer` stays null until one of the two commands has run, hence the test before it is
    // dereferenced.
    ASSERT_TRUE(pump_until([&] { return closer.finished() && answer && answer->finished(); },
                           std::chrono::seconds(20)));
    EXPECT_EQ(closer.wait(), 0);
    EXPECT_EQ(requests_during_run, 1);
    ASSERT_EQ(tk_text({"winfo", "exists", "."}), "1");
    EXPECT_TRUE(app->paths().empty()) << "the run went on to its end";
    EXPECT_EQ(tk_text({app->lbl_status, "cget", "-text"}), "待機中...");

    // Idle again, the same request closes the window.
    Process close_now({BINARY_DIR "/tests/close_window", "Tobelin"});
    EXPECT_EQ(close_now.wait(), 0);
    // `info` belongs to Tcl itself and still works once the main window is destroyed, when `winfo`
    // would raise an error.
    EXPECT_TRUE(pump_until([&] { return tk_text({"info", "commands", "."}).empty(); }));
}

TEST_F(EndToEnd, InputRightAfterTheCompletionBoxIsTaken)
{
    TempDir dir;
    test::write_file(dir / "a.txt", "a");
    app->add_file_to_list(dir / "a.txt");
    // A key for the width field, queued the moment the completion box has
    // closed, while the run still resets the window: it is the user's next
    // input, not the run's.
    app->tk({"focus", "-force", app->entry_width});
    create_command(app->interp(), "::test::box_closed", [&](const std::vector<Tcl_Obj*>&) {
        // With "-when tail" the key joins the end of the event queue instead of being handled
        // inside the trace, so it is still waiting while the run finishes.
        app->tk({"event", "generate", app->entry_width, "<KeyPress>", "-keysym", "7", "-when", "tail"});
        return TclObj();
    });
    app->tk({"trace", "add", "execution", "tk_messageBox", "leave", "::test::box_closed"});
    Process answer = close_box("完了");
    click(".frame_btn.btn_run");
    ASSERT_TRUE(pump_until([&] { return answer.finished() && !app->run_in_progress(); },
                           std::chrono::seconds(20)));
    EXPECT_EQ(answer.wait(), 0) << "no completion box";
    EXPECT_TRUE(app->paths().empty());
    // The field ends as "7" only if the key outlives the reset: handled before it, the text would
    // be cleared, and if dropped with the run's input, it would never appear.
    EXPECT_TRUE(pump_until([&] { return tk_text({app->entry_width, "get"}) == "7"; }));
}

TEST(Program, StartsShowsItsWindowAndEndsWhenTheWindowGoes)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X server";
    Process program({BINARY_DIR "/tobelin"});
    ASSERT_TRUE(test::wait_until([] { return test::window_exists("Tobelin"); }));
    Process close({BINARY_DIR "/tests/close_window", "Tobelin"});
    ASSERT_EQ(close.wait(), 0);
    // Gives the program wait_until's ten seconds to end by itself; wait() alone would allow it a
    // minute.
    ASSERT_TRUE(test::wait_until([&] { return program.finished(); }));
    EXPECT_EQ(program.wait(), 0);
}

TEST(Program, WithoutADisplaySaysWhyInOneSentenceAndExitsWithOne)
{
    struct Case { const char* env; const char* says; };
    const Case cases[] = {
        {"env -u DISPLAY", "Cannot open the window: no display name"},
        {"env DISPLAY=:4093", "Cannot open the window: couldn't connect to display"},
    };
    for (const Case& c : cases) {
        // output_of fails the test on a non-zero status, so the closing echo makes the command
        // succeed and prints the program's own status as text.
        const std::string out =
            test::output_of(std::string(c.env) + " " BINARY_DIR "/tobelin 2>&1; echo \"exit $?\"");
        EXPECT_TRUE(out.starts_with(std::string("tobelin: ") + c.says)) << out;
        EXPECT_TRUE(out.ends_with(".\nexit 1\n")) << out;
        // One newline ends the message and one the echo, so the message is a single line.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    }
}

}  // namespace
}  // namespace tobelin
