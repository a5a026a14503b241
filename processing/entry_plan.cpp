/*
 * Turns a path and the run's options into a plan, then carries that plan out. The optional
 * `rewrite` links the two steps: when it is empty, no result is made and the file writer copies
 * the source.
 */
#include "processing/entry_plan.h"

#include "processing/file_writer.h"

namespace tobelin {

EntryPlan plan_entry(std::string src_path, const WriteOptions& options)
{
    EntryPlan plan;
    const bool image = is_image_file(src_path);
    plan.target_ext = target_extension(src_path, image, options.convert_to_webp);
    if (image) {
        RewriteSettings settings;
        settings.format = format_of_extension(plan.target_ext);
        settings.target_width = options.target_width;
        // Without conversion, quality is set only for a known format whose traits ask for it.
        if (options.convert_to_webp || (settings.format && traits_of(*settings.format).quality_when_kept))
            settings.quality = options.quality_val;
        plan.rewrite = settings;
    }
    // Moved last, since the lines above still read it.
    plan.src_path = std::move(src_path);
    return plan;
}

void process_entry(const EntryPlan& plan, const DestinationPath& dst_path,
                   const std::function<Rewritten()>& rewritten)
{
    std::optional<Rewritten> result;
    if (plan.rewrite)
        result = rewritten ? rewritten() : rewrite_to_memory(plan.src_path, *plan.rewrite);
    write_output_file(plan.src_path, dst_path, result);
}

}  // namespace tobelin
