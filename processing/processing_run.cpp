#include "processing/processing_run.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "processing/entry_plan.h"
#include "processing/failure_text.h"
#include "processing/files/file_io.h"
#include "processing/files/path_text.h"
#include "processing/image_workers.h"
#include "processing/output_names.h"
#include "processing/unicode_text.h"
#include "processing/usable_cores.h"
#include "processing/writing_thread.h"

namespace tobelin {
namespace {

std::string create_output_folder(const std::string& first_entry, std::time_t now)
{
    std::string new_folder_path = join_path(folder_part_of(first_entry), output_folder_name(now));
    create_folders(new_folder_path);
    return new_folder_path;
}

int quality_value(std::string text)
{
    std::erase(text, '%');
    return std::stoi(text);
}

}  // namespace

std::string output_folder_name(std::time_t now)
{
    const std::tm local = local_time(now);
    char name[32];
    std::strftime(name, sizeof name, "Processed_%Y%m%d_%H%M%S", &local);
    return name;
}

std::optional<int> parse_target_width(const std::string& field_text)
{
    std::string digits = trim_white_space(field_text);
    if (digits.empty())
        return std::nullopt;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            throw WidthError{};
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            throw WidthError{};  // no image is that wide
    }
    return value == 0 ? std::nullopt : std::optional<int>(static_cast<int>(value));
}

namespace {

struct RunOptions {
    std::string new_folder_path;
    std::string custom_base_name;
    WriteOptions write;
};

// Step 7 for the entry at position p: false when it has vanished.
bool write_entry(int p, int total_files, const EntryPlan& plan, const RunOptions& options,
                 int& count, ImageWorkers& workers, RunView& view, WritingThread& writer)
{
    const std::string& src_path = plan.src_path;
    view.set_status("処理中... (" + std::to_string(p + 1) + "/" + std::to_string(total_files) +
                    "): " + file_name_of(src_path));
    view.redraw();
    if (!anything_exists_at(src_path)) {
        workers.skip(p);
        return false;
    }
    // Numbered at its turn: entries that have vanished take no number.
    const std::string new_filename =
        output_file_name(src_path, plan.target_ext, options.custom_base_name, count);
    const DestinationPath dst_path = destination_path(options.new_folder_path, new_filename);
    // The image's rewrite, or a copy, can take seconds.
    writer.run([&] { process_entry(plan, dst_path, [&] { return workers.take(p); }); });
    view.set_progress_value(p + 1);
    return true;
}

// Step 7: writes every entry that still exists, in list order; returns how
// many were written. The workers are gone when it returns, however it ends.
int write_entries(const std::vector<std::string>& file_paths, const RunOptions& options,
                  RunView& view, WritingThread& writer, const RunHooks& hooks)
{
    const int total_files = static_cast<int>(file_paths.size());
    int count = 1;
    int processed_count = 0;

    // Images are decoded, scaled and encoded ahead on every core; this
    // loop still writes them one by one, in list order, at their turn.
    std::vector<EntryPlan> plans;
    std::vector<std::optional<ImageJob>> jobs;
    for (const std::string& src_path : file_paths) {
        plans.push_back(plan_entry(src_path, options.write));
        if (plans.back().rewrite)
            jobs.push_back(ImageJob{src_path, *plans.back().rewrite});
        else
            jobs.emplace_back();
    }
    const bool any_image = std::any_of(plans.begin(), plans.end(),
                                       [](const EntryPlan& plan) { return plan.rewrite; });
    if (any_image)
        load_image_library();
    const int cores = hooks.cores > 0 ? hooks.cores : usable_cores();
    // A slow image (an animation's GIF encoder takes seconds) holds one
    // worker; the others go on with the entries behind it, far beyond a few
    // per core. What waits in memory for its turn is bounded by its bytes.
    auto workers = std::make_unique<ImageWorkers>(std::move(jobs), any_image ? cores : 0, 64 * cores,
                                                  kWaitingBytesLimit, hooks.on_rewritten);
    try {
        for (int p = 0; p < total_files; ++p)
            if (write_entry(p, total_files, plans[p], options, count, *workers, view, writer))
                ++processed_count;
    } catch (...) {
        // Images in hand end before the run says why it stopped.
        writer.run([&] { workers.reset(); });
        throw;
    }
    writer.run([&] { workers.reset(); });
    return processed_count;
}

}  // namespace

void run_processing(std::vector<std::string> file_paths, RunView& view, const RunHooks& hooks)
{
    if (file_paths.empty()) {
        view.show_warning("警告", "ファイルが選択されていません。");
        return;
    }
    std::string failure;
    try {
        RunOptions options;
        options.new_folder_path = create_output_folder(file_paths.front(), hooks.now());
        options.custom_base_name = normalize_base_name(view.name_text());
        try {
            options.write.target_width = parse_target_width(view.width_text());
        } catch (const WidthError&) {
            view.show_error("エラー", "横幅には半角数字を入力してください。");
            return;
        }
        options.write.quality_val = quality_value(view.quality_text());
        options.write.convert_to_webp = view.format_text() == "WebPに変換";

        const int total_files = static_cast<int>(file_paths.size());
        view.set_progress_maximum(total_files);
        view.set_progress_value(0);
        WritingThread writer(view);
        const int processed_count = write_entries(file_paths, options, view, writer, hooks);
        // Once for the whole run, not for each file: the outputs' data and
        // names reach the disk before the run says it is done.
        writer.run([&] { flush_folder(options.new_folder_path); });

        view.set_status("完了！");
        view.set_progress_value(total_files);
        view.show_info("完了", std::to_string(processed_count) +
                                   " 個のファイルを処理しました。\n\n保存先:\n" +
                                   options.new_folder_path);
        view.clear_list();
        return;
    } catch (...) {
        failure = describe_current_exception();
    }
    view.show_error("エラー", "予期せぬエラーが発生しました:\n" + failure);
}

}  // namespace tobelin
