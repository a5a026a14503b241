// The program's one window: the file list, the four options and the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/display_scale.h"
#include "app/input_hold.h"
#include "app/listed_paths.h"
#include "app/tk_dnd_window.h"

namespace tobelin {

class FileTobelinApp : public TkDndWindow {
public:
    FileTobelinApp();

    void add_file_to_list(const std::string& path);
    void select_files();
    void drop_files(const std::string& drop_text);
    static std::vector<std::string> parse_dnd_paths(std::string_view drop_text);
    void clear_list();
    void run_process();

    static bool is_image_file(std::string_view path);
    static std::string get_auto_filename(std::string_view stem);

    const std::vector<std::string>& paths() const { return file_paths; }
    bool run_in_progress() const { return running; }
    InputHold& input_hold() { return hold; }

    // Widget path names of the seven controls.
    const std::string listbox = ".listbox";
    const std::string entry_name = ".frame_settings.frame_name.entry_name";
    const std::string entry_width = ".frame_settings.frame_resize.entry_width";
    const std::string combo_quality = ".frame_settings.frame_quality.combo_quality";
    const std::string combo_format = ".frame_settings.frame_format.combo_format";
    const std::string lbl_status = ".frame_progress.lbl_status";
    const std::string progress_bar = ".frame_progress.progress_bar";

private:
    // The widget tree, strip by strip from the top.
    void create_widgets();
    void create_commands();
    void create_top_strip();
    void create_list_strip();
    void create_settings_strip();
    void create_progress_strip();
    void create_button_strip();

    // The design's pixels in the display's: set once, before the widgets.
    const DisplayScale scale;
    std::vector<std::string> file_paths;
    // The same texts as file_paths, for the repeat test.
    ListedPaths<> listed_paths;
    // Set from the press of "処理実行" until the run returns. Its message
    // boxes run an event loop of their own, and drops and commands that
    // arrive there are passed over.
    bool running = false;
    // Held while the run works, and let go for its message boxes.
    InputHold hold;
};

}  // namespace tobelin
