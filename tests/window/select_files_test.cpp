#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "tests/window/window_fixture.h"

namespace tobelin {
namespace {

using test::TempDir;

class SelectFiles : public test::WindowTest {
protected:
    // The dialog runs its own event loop inside select_files; the answer
    // comes from another program, as real keys, once the dialog has taken
    // the keyboard focus (noted in a file that the answer waits for).
    int answer_dialog(const std::string& path)
    {
        const std::string focus_log = scratch / "focus";
        test::write_file(focus_log, "");
        create_command(app->interp(), "::test::focus_taken", [focus_log](const std::vector<Tcl_Obj*>&) {
            test::write_file(focus_log, "taken\n");
            return TclObj();
        });
        app->tk({"trace", "add", "execution", "::tk::SetFocusGrab", "leave", "::test::focus_taken"});
        test::Process answer({"env", "FOCUS_LOG=" + focus_log, SOURCE_DIR "/tests/window/answer_file_dialog.sh",
                              "処理するファイルを選択してください", path});
        app->select_files();
        app->tk({"trace", "remove", "execution", "::tk::SetFocusGrab", "leave", "::test::focus_taken"});
        return answer.wait();
    }
    TempDir scratch;
};

TEST_F(SelectFiles, ChosenFileIsAddedAndCancelChangesNothing)
{
    TempDir dir;
    test::write_file(dir / "chosen.txt", "x");
    test::write_file(dir / "first.jpg", "x");
    app->add_file_to_list(dir / "first.jpg");

    ASSERT_EQ(answer_dialog(dir / "chosen.txt"), 0)
        << "no dialog titled as it should be";
    EXPECT_EQ(app->paths(), (std::vector<std::string>{dir / "first.jpg", dir / "chosen.txt"}));

    ASSERT_EQ(answer_dialog(""), 0);
    EXPECT_EQ(app->paths(), (std::vector<std::string>{dir / "first.jpg", dir / "chosen.txt"}));
    EXPECT_EQ(listbox_rows(), app->paths());
}

}  // namespace
}  // namespace tobelin
