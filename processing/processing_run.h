// The processing run behind "処理実行": output folder, options, then every
// listed file named and written in list order, with progress and the result
// shown through a RunView.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "processing/run_view.h"

namespace tobelin {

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
    // Worker threads for the images; 0: one for each CPU the process may use.
    int cores = 0;
};

// Runs once over its own copy of the list. Every worker thread has ended
// before any message box is shown, so a box's event loop can change nothing
// that a worker reads.
void run_processing(std::vector<std::string> file_paths, RunView& view,
                    const RunHooks& hooks = {});

}  // namespace tobelin
