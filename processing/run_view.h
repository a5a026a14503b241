// What a processing run reads from the window and shows in it.
#pragma once

#include <string>

namespace tobelin {

// What the run reads from and shows in the window.
class RunView {
public:
    virtual ~RunView() = default;

    virtual std::string name_text() = 0;
    virtual std::string width_text() = 0;
    virtual std::string quality_text() = 0;
    virtual std::string format_text() = 0;

    virtual void set_status(const std::string& text) = 0;
    virtual void set_progress_maximum(int maximum) = 0;
    virtual void set_progress_value(int value) = 0;
    // Brings pending redraws up to date without handling input.
    virtual void redraw() = 0;
    // Takes the window system's events that wait (repaints, moves, a
    // window manager's pings) and the redraws they leave, passing over the
    // user's input; never waits. The run calls it while it waits for work.
    virtual void take_window_events() = 0;

    // Modal boxes: each returns when the user has closed it.
    virtual void show_warning(const std::string& title, const std::string& text) = 0;
    virtual void show_error(const std::string& title, const std::string& text) = 0;
    virtual void show_info(const std::string& title, const std::string& text) = 0;

    virtual void clear_list() = 0;
};

}  // namespace tobelin
