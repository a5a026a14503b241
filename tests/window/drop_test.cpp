#include <filesystem>
#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "tests/window/window_fixture.h"

namespace tobelin {
namespace {

using test::TempDir;

class Drop : public test::WindowTest {
protected:
    // Runs the <<Drop>> binding of the list box the way tkdnd does: %D
    // becomes the dropped file list, quoted as one Tcl word.
    void drop_through_binding(const std::vector<std::string>& files)
    {
        std::vector<TclObj> list_words{tcl_text("list")};
        for (const std::string& file : files)
            list_words.push_back(tcl_text(file));
        TclObj data = call(app->interp(), list_words);
        app->tk({"apply",
                 "{data} {uplevel #0 [string map [list %D [list $data]] [bind .listbox <<Drop>>]]}",
                 data});
    }
};

const char* const kHostileNames[] = {"[exec touch PWNED].jpg", "$HOME.png", "x\\y.gif",
                                     "semi;colon 'q' \"d\".txt", "\U0001F600 写真.webp"};

// Names that Tcl's list quoting would garble for the split: white space that
// is not ASCII, and quotes or unbalanced braces without white space.
const char* const kQuotedNames[] = {"写真\u3000一.jpg", "no\u00A0break.png", "photo\"1\".jpg",
                                    "a{b.jpg", "a}b.jpg", "}{.txt"};

TEST_F(Drop, HostileNamesAreOnlyNames)
{
    TempDir dir;
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());  // where a command would run
    std::vector<std::string> files;
    for (const char* name : kHostileNames)
        files.push_back(dir / name);
    for (const char* name : kQuotedNames)
        files.push_back(dir / name);
    for (const std::string& file : files)
        test::write_file(file, "x");
    drop_through_binding(files);
    EXPECT_EQ(app->paths(), files);
    EXPECT_EQ(listbox_rows(), files);
    EXPECT_FALSE(std::filesystem::exists(dir / "PWNED"));
    EXPECT_FALSE(std::filesystem::exists("PWNED"));
    std::filesystem::current_path(cwd);  // the folder goes with the test
}

TEST_F(Drop, DropTextIsSplitThenEachPathTested)
{
    TempDir dir;
    test::write_file(dir / "a.jpg", "x");
    test::write_file(dir / "a{b}c d.txt", "x");
    test::write_file(dir / "a{b", "x");
    std::filesystem::create_directory(dir.path() / "folder");
    // Braces around a name that holds a closing brace end at it, so that
    // name cannot arrive by drop; its first piece names another file.
    std::string text = "{" + (dir / "a{b}c d.txt") + "} " + (dir / "a.jpg") + " " +
                       (dir / "a.jpg") + " " + (dir / "folder") + " {}";
    app->drop_files(text);
    EXPECT_EQ(app->paths(), (std::vector<std::string>{dir / "a{b", dir / "a.jpg"}));
    // The same name added through the dialog's path arrives whole.
    app->add_file_to_list(dir / "a{b}c d.txt");
    EXPECT_EQ(listbox_rows().back(), dir / "a{b}c d.txt");
}

TEST_F(Drop, RealDragFromAnotherProgramOntoTheList)
{
    TempDir dir;
    std::vector<std::string> files = {dir / "my photo.jpg", dir / "写真 一.png",
                                      dir / "\U0001F600 smile.gif", dir / "café.jpg"};
    for (const char* name : kQuotedNames)
        files.push_back(dir / name);
    for (const std::string& file : files)
        test::write_file(file, "x");
    test::DragSource source(files);

    // Onto the label that invites dropping: refused, and the drag is over.
    int label_x = tk_int({"winfo", "rootx", ".frame_top.label"}) + 30;
    int label_y = tk_int({"winfo", "rooty", ".frame_top.label"}) + 10;
    ASSERT_EQ(drag(source, label_x, label_y), 0);
    update();
    EXPECT_TRUE(app->paths().empty());

    int list_x = tk_int({"winfo", "rootx", app->listbox}) + 100;
    int list_y = tk_int({"winfo", "rooty", app->listbox}) + 80;
    ASSERT_EQ(drag(source, list_x, list_y), 0);
    EXPECT_EQ(app->paths(), files);
    EXPECT_EQ(listbox_rows(), files);
}

}  // namespace
}  // namespace tobelin
