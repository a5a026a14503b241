// What a run does with each entry, decided once when the run starts, and
// the one way an entry goes from its plan to its output file.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "processing/image_library.h"
#include "processing/output_names.h"

namespace tobelin {

// The run's options that decide how entries are written.
struct WriteOptions {
    std::optional<int> target_width;
    int quality_val = 90;
    bool convert_to_webp = false;
};

struct EntryPlan {
    std::string src_path;
    std::string target_ext;                  // the output's extension, rewritten or copied
    std::optional<RewriteSettings> rewrite;  // set for an image
};

EntryPlan plan_entry(std::string src_path, const WriteOptions& options);

// Writes the output of a planned entry to `dst_path`: an image's rewrite,
// or a copy. `rewritten` hands over a rewrite made ahead (the run's
// workers make them); without it the image is rewritten here.
void process_entry(const EntryPlan& plan, const DestinationPath& dst_path,
                   const std::function<Rewritten()>& rewritten = {});

}  // namespace tobelin
