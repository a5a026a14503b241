/*
 * Drives a real application window by sending Tcl commands to its widgets, then compares the app's
 * own path list with the rows the listbox shows. The fixture builds a fresh window for each test,
 * so nothing carries over between them. One shared check of the starting state serves both the
 * start-up test and the clearing test, which is how clearing is held to the same values as a new
 * window. The last test turns to the fixture itself and lets dialogs run into its deadline.
 */
#include <filesystem>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "tests/window/window_fixture.h"

namespace tobelin {
namespace {

using test::TempDir;

class MainWindow : public test::WindowTest {
protected:
    // Leaves out the progress bar's maximum, because clear_list keeps it and this check must pass
    // both before and after a run.
    void expect_defaults()
    {
        EXPECT_TRUE(app->paths().empty());
        EXPECT_TRUE(listbox_rows().empty());
        const std::pair<std::string, std::string> cases[] = {
            {app->entry_name, ""},
            {app->entry_width, ""},
            {app->combo_quality, "90%"},
            {app->combo_format, "元の形式のまま"},
        };
        for (const auto& [widget, text] : cases)
            EXPECT_EQ(tk_text({widget, "get"}), text) << widget;
        // The index is checked besides the text: 100% is entry 0, so 90% is entry 1.
        EXPECT_EQ(tk_int({app->combo_quality, "current"}), 1);
        EXPECT_EQ(tk_int({app->combo_format, "current"}), 0);
        EXPECT_EQ(tk_text({app->lbl_status, "cget", "-text"}), "待機中...");
        EXPECT_EQ(std::stod(tk_text({app->progress_bar, "cget", "-value"})), 0.0);
    }
};

TEST_F(MainWindow, StartsWithTitleSizeAndDefaults)
{
    // These sizes are design pixels without scaling, so they hold at 96 dpi; at 192 dpi the
    // fixture's px(600) would be 1200.
    EXPECT_EQ(tk_text({"wm", "title", "."}), "Tobelin");
    EXPECT_EQ(tk_int({"winfo", "width", "."}), 600);
    EXPECT_EQ(tk_int({"winfo", "height", "."}), 700);
    EXPECT_EQ(tk_text({".", "cget", "-background"}), "#f0f0f0");
    expect_defaults();
}

TEST_F(MainWindow, ClearListRestoresEveryDefault)
{
    TempDir dir;
    test::write_file(dir / "a.jpg", "x");
    app->add_file_to_list(dir / "a.jpg");
    // Every value is first moved off its default, or the check after clearing would prove nothing.
    // Quality entry 7, for example, is 30%.
    app->tk({app->entry_name, "insert", 0, "Summer Trip"});
    app->tk({app->entry_width, "insert", 0, "８００px"});
    app->tk({app->combo_quality, "current", 7});
    app->tk({app->combo_format, "current", 1});
    app->tk({app->lbl_status, "configure", "-text", "処理中... (1/1): a.jpg"});
    app->tk({app->progress_bar, "configure", "-maximum", 3, "-value", 2});
    app->clear_list();
    expect_defaults();
    EXPECT_EQ(std::stod(tk_text({app->progress_bar, "cget", "-maximum"})), 3.0)
        << "the maximum is left to the next run";
    // Clearing a list that is already empty must change nothing.
    app->clear_list();
    expect_defaults();
}

TEST_F(MainWindow, DropDownListsOfferTheFixedChoicesOnly)
{
    EXPECT_EQ(tk_text({app->combo_quality, "cget", "-values"}),
              "100% 90% 80% 70% 60% 50% 40% 30% 20% 10%");
    EXPECT_EQ(tk_text({app->combo_format, "cget", "-values"}), "元の形式のまま WebPに変換");
    for (const std::string& combo : {app->combo_quality, app->combo_format}) {
        EXPECT_EQ(tk_text({combo, "cget", "-state"}), "readonly");
        // Tk sends generated key events to the window with the focus, so the combobox has to hold
        // it for the key press to test the read-only state.
        app->tk({"focus", "-force", combo});
        app->tk({"event", "generate", combo, "<KeyPress>", "-keysym", "a"});
        update();
    }
    EXPECT_EQ(tk_text({app->combo_quality, "get"}), "90%");
    EXPECT_EQ(tk_text({app->combo_format, "get"}), "元の形式のまま");
    EXPECT_EQ(tk_text({app->listbox, "cget", "-selectmode"}), "extended");
}

TEST_F(MainWindow, AddFileToListAcceptsExistingRegularFilesOnce)
{
    TempDir dir;
    test::write_file(dir / "a.jpg", "a");
    std::filesystem::create_directory(dir.path() / "folder");
    std::filesystem::create_symlink(dir / "a.jpg", dir.path() / "link.jpg");
    std::filesystem::create_symlink(dir / "gone.jpg", dir.path() / "dangling.jpg");
    std::string cwd = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is saved first and put back at the
    // end; other tests would otherwise inherit it.
    std::filesystem::current_path(dir.path());

    // Repeats are judged by the path's text, not by the file behind it: the four accepted entries
    // all lead to a.jpg. Folders and devices exist but are not regular files, and a link counts as
    // what it points to.
    const std::pair<std::string, bool> cases[] = {
        {dir / "a.jpg", true},
        {dir / "folder", false},
        {dir / "missing.jpg", false},
        {dir / "a.jpg", false},                  // repeat
        {dir.path().string() + "//a.jpg", true},  // same file, other text
        {dir / "link.jpg", true},
        {dir / "dangling.jpg", false},
        {"a.jpg", true},                          // relative to the current folder
        {"", false},
        {"/dev/null", false},
    };
    std::vector<std::string> expected;
    for (const auto& [path, accepted] : cases) {
        app->add_file_to_list(path);
        if (accepted)
            expected.push_back(path);
        // Comparing the whole list after each case also catches a rejected path that disturbs
        // earlier entries or their order.
        EXPECT_EQ(app->paths(), expected) << path;
    }
    EXPECT_EQ(listbox_rows(), expected);
    std::filesystem::current_path(cwd);
}

TEST_F(MainWindow, AHundredThousandDroppedPathsAreListedOnceEach)
{
    // 1,000 files, each named by 100 texts through folders of their own
    // ("s7/../f3.jpg"): 100,000 paths of existing files, then each of the
    // first thousand once more.
    TempDir dir;
    const int folders = 100, files = 1000;
    // The folders must exist, since a path such as "s7/../f3.jpg" is resolved through s7.
    for (int k = 0; k < folders; ++k)
        std::filesystem::create_directory(dir.path() / ("s" + std::to_string(k)));
    for (int i = 0; i < files; ++i)
        test::write_file(dir / ("f" + std::to_string(i) + ".jpg"), "f");
    std::vector<std::string> expected;
    for (int k = 0; k < folders; ++k)
        for (int i = 0; i < files; ++i)
            expected.push_back(dir / ("s" + std::to_string(k) + "/../f" + std::to_string(i) + ".jpg"));
    std::string drop_text;
    // The dropped text is a Tcl list; braces keep each path one element whatever characters it
    // holds.
    for (const std::string& path : expected)
        drop_text += "{" + path + "} ";
    // These repeat the s0 paths, so 101,000 elements go in and 100,000 rows must come out.
    for (int i = 0; i < files; ++i)
        drop_text += "{" + expected[static_cast<size_t>(i)] + "} ";
    app->drop_files(drop_text);
    EXPECT_EQ(app->paths(), expected);
    EXPECT_EQ(tk_int({app->listbox, "size"}), static_cast<int>(expected.size()));
    // Clearing must also forget which paths were seen, or adding the first one again would be
    // refused as a repeat.
    app->clear_list();
    app->add_file_to_list(expected.front());
    EXPECT_EQ(app->paths(), std::vector<std::string>{expected.front()});
}

// The fixture's own guard: a box or file dialog that nobody answers ends at
// the test's deadline, and the test fails, instead of holding CI.
class UnansweredDialog : public test::WindowTest {
protected:
    // Being static, it reaches the window through `current`, which has to be set before the call.
    static void open_and_wait(const char* command)
    {
        try {
            current->app->tk({"eval", command});
        } catch (const TclError& e) {
            // Tk's file dialog reaches for its window once more after it has
            // been destroyed; that it returned at all is the point here.
            EXPECT_NE(std::string(e.what()).find("bad window path name"), std::string::npos) << e.what();
        }
    }
    static UnansweredDialog* current;
};
UnansweredDialog* UnansweredDialog::current = nullptr;

TEST_F(UnansweredDialog, EndsAtTheDeadlineAndFailsItsTest)
{
    current = this;
    for (const char* command : {"tk_messageBox -parent . -title Waiting -message {no one answers}",
                                "tk_getOpenFile -parent . -title Waiting"}) {
        // A Tcl timer fires once, so each pass arms its own, replacing the fixture's 90 seconds
        // for the first dialog and the spent timer for the second.
        set_dialog_deadline(std::chrono::milliseconds(300));
        // Exactly one failure with this text is required, so an unexpected Tcl error in the
        // helper, being a second failure, fails the test.
        EXPECT_NONFATAL_FAILURE(open_and_wait(command), "a dialog was still open");
        // Tk names its scripted dialogs with this prefix, so a match would mean that one outlived
        // the deadline.
        EXPECT_EQ(tk_text({"winfo", "children", "."}).find("__tk"), std::string::npos) << command;
    }
}

}  // namespace
}  // namespace tobelin
