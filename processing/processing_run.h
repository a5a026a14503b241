// The processing run behind "処理実行": output folder, options, then every
// listed file named and written in list order, with progress and the result
// shown through a RunView.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// "Processed_" and the local time as %Y%m%d_%H%M%S.
std::string output_folder_name(std::time_t now);

// The width field's value: nullopt for no width (empty, 0); throws
// WidthError unless it is ASCII digits inside white space.
struct WidthError {};
std::optional<int> parse_target_width(const std::string& field_text);

// What tests fix or follow in a run.
struct RunHooks {
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
    // Called on a worker thread when it has rewritten entry `index` ahead of
    // its turn, before the run can take the result.
    std::function<void(size_t index)> on_rewritten;
    // Worker threads for the images; 0: one for each core of the machine.
    int cores = 0;
};

// Runs once over its own copy of the list. Every worker thread has ended
// before any message box is shown, so a box's event loop can change nothing
// that a worker reads.
void run_processing(std::vector<std::string> file_paths, RunView& view,
                    const RunHooks& hooks = {});

}  // namespace tobelin
