// What a run does with each entry, decided once when the run starts: an
// image is rewritten with the run's settings, anything else is copied.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "processing/image_library.h"

namespace tobelin {

struct EntryPlan {
    bool rewrite = false;      // an image, decoded and encoded anew
    RewriteSettings settings;  // settings.target_ext is every output's extension
};

EntryPlan plan_entry(std::string_view src_path, std::optional<int> target_width,
                     int quality_val, bool convert_to_webp);

}  // namespace tobelin
