#include <filesystem>
#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace tobelin {
namespace {

namespace fs = std::filesystem;
using test::Process;
using test::TempDir;

// Installs into a staging folder as a package would, checks what a
// desktop needs, then uses the installed program through its window.
TEST(Installed, ProgramRunsFromTheInstalledTreeWithItsDesktopFiles)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X server";
    TempDir stage;
    test::output_of("DESTDIR='" + stage.path().string() + "' cmake --install " BINARY_DIR
                    " --prefix /usr 2>&1");
    const fs::path usr = stage.path() / "usr";
    const fs::path share = usr / "share";
    fs::path library;
    for (const auto& entry : fs::recursive_directory_iterator(usr / "lib"))
        if (entry.path().filename() == "libtobelin_images.so")
            library = entry.path();
    ASSERT_FALSE(library.empty()) << "no image library installed";
    EXPECT_EQ(library.parent_path().filename(), "tobelin") << "a private folder";
    for (const fs::path& file :
         {usr / "bin/tobelin", share / "applications/org.tobelin.tobelin.desktop",
          share / "metainfo/org.tobelin.tobelin.metainfo.xml",
          share / "icons/hicolor/scalable/apps/org.tobelin.tobelin.svg",
          share / "icons/hicolor/48x48/apps/org.tobelin.tobelin.png",
          share / "icons/hicolor/256x256/apps/org.tobelin.tobelin.png"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    test::output_of("desktop-file-validate '" +
                    (share / "applications/org.tobelin.tobelin.desktop").string() + "' 2>&1");
    // Tobelin has no web site: AppStream 1.0 (Debian 13) warns of a missing
    // homepage; 0.16 (Debian 12) neither warns nor knows the tag.
    test::output_of("appstreamcli validate --no-net"
                    " $(appstreamcli --version | grep -q 'version: 0\\.' || echo --override=url-homepage-missing=info)"
                    " '" + (share / "metainfo/org.tobelin.tobelin.metainfo.xml").string() + "' 2>&1");

    // The installed program: a real drag of a photo, then "処理実行".
    TempDir photos;
    test::write_file(photos / "My Photo.jpg", test::encode_picture(test::make_picture(640, 480), ".jpg"));
    Process program({(usr / "bin/tobelin").string()});
    ASSERT_TRUE(test::wait_until([] { return test::window_exists("Tobelin"); }));
    test::DragSource source({photos / "My Photo.jpg"});
    // Without a window manager the main window stands at the screen's
    // origin: the list spans 20..580 across and starts below the label.
    ASSERT_EQ(Process(source.drag_to(200, 200)).wait(), 0);
    // While the completion box is open, the program's mappings, then Return.
    Process answer({SOURCE_DIR "/tests/window/answer_window.sh", "完了", "300", "350", "exec", "--sync", "sh", "-c",
                    "grep -q libtobelin_images /proc/$0/maps && cat /proc/$0/maps > $1",
                    std::to_string(program.pid()), photos / "maps.txt"});
    EXPECT_EQ(Process({"xdotool", "mousemove", "520", "668", "click", "1"}).wait(), 0);
    EXPECT_EQ(answer.wait(), 0) << "no completion box";
    EXPECT_EQ(Process({SOURCE_DIR "/tests/window/close_box.sh", "完了"}).wait(), 0);

    const std::string maps = test::read_file(photos / "maps.txt");
    EXPECT_NE(maps.find(library.string()), std::string::npos) << "loaded from the installed tree";
    EXPECT_EQ(maps.find(BINARY_DIR "/libtobelin_images"), std::string::npos) << maps;
    fs::path written;
    for (const auto& entry : fs::directory_iterator(photos.path()))
        if (entry.path().filename().string().starts_with("Processed_"))
            written = entry.path() / "my-photo.jpg";
    ASSERT_FALSE(written.empty()) << "no output folder";
    EXPECT_EQ(test::loader_of(written.string()), "jpeg");

    EXPECT_EQ(Process({BINARY_DIR "/tests/close_window", "Tobelin"}).wait(), 0);
    EXPECT_EQ(program.wait(), 0);
}

}  // namespace
}  // namespace tobelin
