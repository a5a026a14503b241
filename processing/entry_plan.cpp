#include "processing/entry_plan.h"

#include "processing/output_names.h"

namespace tobelin {

EntryPlan plan_entry(std::string_view src_path, std::optional<int> target_width,
                     int quality_val, bool convert_to_webp)
{
    const bool image = is_image_file(src_path);
    return {image, {target_extension(src_path, image, convert_to_webp), target_width, quality_val,
                    convert_to_webp}};
}

}  // namespace tobelin
