// The run's view of the main window: its controls, redraws and message boxes.
#pragma once

#include "processing/processing_run.h"

namespace tobelin {

// Declaring the name is enough for the reference held below, so including this header does not
// pull in the main window's.
class FileTobelinApp;

class WindowRunView : public RunView {
public:
    // Keeps a reference and owns nothing: the window must outlive the view.
    explicit WindowRunView(FileTobelinApp& app) : app_(app) {}

    // These four hand over raw text, unchecked; making numbers of width and quality is left to the
    // caller.
    std::string name_text() override;
    std::string width_text() override;
    std::string quality_text() override;
    std::string format_text() override;

    void set_status(const std::string& text) override;
    void set_progress_maximum(int maximum) override;
    void set_progress_value(int value) override;
    void redraw() override;
    void take_window_events() override;

    void show_warning(const std::string& title, const std::string& text) override;
    void show_error(const std::string& title, const std::string& text) override;
    void show_info(const std::string& title, const std::string& text) override;

    void clear_list() override;

private:
    std::string text_of(const std::string& widget);
    // The icon goes to Tk as it stands, so it must be a name tk_messageBox knows.
    void message_box(const char* icon, const std::string& title, const std::string& text);

    FileTobelinApp& app_;
};

}  // namespace tobelin
