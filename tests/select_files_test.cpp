#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "tests/window_fixture.h"

namespace tobelin {
namespace {

using test::TempDir;

class SelectFiles : public test::WindowTest {
protected:
    // The dialog runs its own event loop inside select_files; the answer
    // comes from another program, as real keys.
    int answer_dialog(const std::vector<std::string>& keys)
    {
        // Tk centres the dialog over the main window, which sits at 0,0.
        std::vector<std::string> argv = {SOURCE_DIR "/tests/answer_window.sh",
                                         "処理するファイルを選択してください", "300", "350"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        test::Process answer(argv);
        app->select_files();
        return answer.wait();
    }
};

TEST_F(SelectFiles, ChosenFileIsAddedAndCancelChangesNothing)
{
    TempDir dir;
    test::write_file(dir / "chosen.txt", "x");
    test::write_file(dir / "first.jpg", "x");
    app->add_file_to_list(dir / "first.jpg");

    ASSERT_EQ(answer_dialog({"type", "--delay", "20", dir / "chosen.txt", "--then", "key", "Return"}), 0)
        << "no dialog titled as it should be";
    EXPECT_EQ(app->paths(), (std::vector<std::string>{dir / "first.jpg", dir / "chosen.txt"}));

    ASSERT_EQ(answer_dialog({"key", "Escape"}), 0);
    EXPECT_EQ(app->paths(), (std::vector<std::string>{dir / "first.jpg", dir / "chosen.txt"}));
    EXPECT_EQ(listbox_rows(), app->paths());
}

}  // namespace
}  // namespace tobelin
