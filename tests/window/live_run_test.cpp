// A long run in the real window: the window manager's pings are answered
// all along, and the user's input, made meanwhile, changes nothing.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "tests/window/window_fixture.h"

namespace tobelin {
namespace {

namespace fs = std::filesystem;
using test::Process;
using test::TempDir;

using LiveRun = test::WindowTest;

// Noise, which the PNG encoder cannot shrink: seconds of work for one
// core. Saved with the least compression, so that the test makes it fast.
void write_noise_png(const std::string& path, int width, int height)
{
    vips::VImage noise = vips::VImage::gaussnoise(width, height);
    noise.bandjoin(noise.rot180()).bandjoin(noise.flip(VIPS_DIRECTION_HORIZONTAL))
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .pngsave(path.c_str(), vips::VImage::option()->set("compression", 1));
}

TEST_F(LiveRun, AnswersTheWindowManagerThroughoutAndPassesOverInput)
{
    TempDir dir;
    // Five 48-megapixel PNGs among photographs. Each takes seconds alone,
    // and their outputs are too large to wait for their turn in memory, so
    // they are rewritten one after another however many cores there are.
    const std::string big = dir / "noise.bin";
    write_noise_png(big, 8000, 6000);
    const std::string photo = test::encode_picture(test::make_picture(1600, 1200), ".jpg");
    std::vector<std::string> files;
    for (int i = 1; i <= 15; ++i) {
        files.push_back(dir / ((i % 3 == 2 ? "big " : "photo ") + std::to_string(i) +
                               (i % 3 == 2 ? ".png" : ".jpg")));
        if (i % 3 == 2)
            fs::copy_file(big, files.back());
        else
            test::write_file(files.back(), photo);
        app->add_file_to_list(files.back());
    }
    test::write_file(dir / "late.txt", "late");
    test::DragSource source({dir / "late.txt"});

    const std::string stop = dir / "stop", pings = dir / "pings";
    std::vector<std::string> inputs_argv = {SOURCE_DIR "/tests/window/input_under_run.sh", stop};
    for (const std::string& widget : {std::string(".frame_btn.btn_clear"), std::string(".frame_btn.btn_select"),
                                      app->entry_width, app->combo_quality}) {
        auto [x, y] = at(widget, 10, 8);
        inputs_argv.push_back(x);
        inputs_argv.push_back(y);
    }
    for (std::string& word : source.drag_to(tk_int({"winfo", "rootx", app->listbox}) + 60,
                                            tk_int({"winfo", "rooty", app->listbox}) + 40))
        inputs_argv.push_back(std::move(word));

    // Both start with the run, from within its button's command.
    std::unique_ptr<Process> pinger, inputs;
    create_command(app->interp(), "::test::run_starts", [&](const std::vector<Tcl_Obj*>&) {
        pinger = std::make_unique<Process>(
            std::vector<std::string>{BINARY_DIR "/tests/ping_window", "Tobelin", stop, pings});
        inputs = std::make_unique<Process>(inputs_argv);
        return TclObj();
    });
    app->tk({"trace", "add", "execution", "::tobelin::run_process", "enter", "::test::run_starts"});
    // Clicks and keys that reach a control of the main window under the run
    // (its completion box has its own window).
    int input_reached = 0;
    create_command(app->interp(), "::test::input_seen", [&](const std::vector<Tcl_Obj*>& args) {
        if (app->run_in_progress() && tk_text({"winfo", "toplevel", TclObj(args.at(0))}) == ".")
            ++input_reached;
        return TclObj();
    });
    for (const char* event : {"<KeyPress>", "<ButtonPress>", "<ButtonRelease>"})
        app->tk({"bind", "all", event, "+::test::input_seen %W"});
    set_dialog_deadline(std::chrono::minutes(4));

    auto [run_x, run_y] = at(".frame_btn.btn_run", 10, 8);
    test::Process press({"xdotool", "mousemove", run_x, run_y, "click", "1"});
    ASSERT_TRUE(pump_until([&] { return inputs && inputs->finished(); }, std::chrono::minutes(4)));
    EXPECT_EQ(inputs->wait(), 0) << "2: the run ended before the input was made; "
                                    "1: the drag went unanswered, or no completion box";
    ASSERT_TRUE(pump_until([&] { return pinger->finished(); }));
    EXPECT_EQ(pinger->wait(), 0);
    ASSERT_FALSE(app->run_in_progress());
    update();
    EXPECT_EQ(input_reached, 0);

    // Every ping of at least ten seconds answered: 95% within a quarter
    // of a second, none later than a second.
    std::ifstream lines(pings);
    std::vector<std::string> answers;
    for (std::string line; std::getline(lines, line);)
        answers.push_back(line);
    EXPECT_GE(answers.size(), 40u) << "the run was shorter than ten seconds";
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "none"), 0);
    const auto quick = std::count_if(answers.begin(), answers.end(), [](const std::string& a) {
        return a != "none" && std::stoi(a) <= 250;
    });
    EXPECT_GE(quick * 100, static_cast<long>(answers.size()) * 95);
    std::vector<int> delays;
    for (const std::string& a : answers)
        delays.push_back(a == "none" ? 1000 : std::stoi(a));
    std::cout << answers.size() << " pings, the slowest answered in "
              << *std::max_element(delays.begin(), delays.end()) << " ms\n";

    // The run wrote every file, and reset the window; the input made
    // under it left nothing behind: no dialog, no text, no other choice,
    // no dropped file.
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.is_directory())
            folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folders[0]))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected;
    for (const std::string& file : files) {
        std::string name = fs::path(file).filename().string();
        std::replace(name.begin(), name.end(), ' ', '-');
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(app->paths().empty());
    EXPECT_TRUE(listbox_rows().empty());
    EXPECT_EQ(tk_text({app->entry_width, "get"}), "");
    EXPECT_EQ(tk_text({app->combo_quality, "get"}), "90%");
    EXPECT_EQ(tk_text({app->lbl_status, "cget", "-text"}), "待機中...");
    EXPECT_EQ(tk_text({"winfo", "exists", ".__tk_filedialog"}), "0");

    // Idle again, the window takes input.
    auto [width_x, width_y] = at(app->entry_width, 10, 8);
    Process typing({"xdotool", "mousemove", width_x, width_y, "click", "1", "type", "640"});
    ASSERT_TRUE(pump_until([&] { return typing.finished(); }));
    EXPECT_TRUE(pump_until([&] { return tk_text({app->entry_width, "get"}) == "640"; }));
}

}  // namespace
}  // namespace tobelin
