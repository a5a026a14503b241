/*
 * Writes a rewrite's bytes if there are any, and otherwise falls back to copying the source, so a
 * failed rewrite still yields an output.
 */
#include "processing/file_writer.h"

#include "processing/failure_text.h"
#include "processing/file_copy.h"

namespace tobelin {

void write_console_line(const std::string& description)
{
    // Without standard output the line is dropped.
    write_standard_output("画像処理エラー: " + description + "\n");
}

void write_output_file(const std::string& src_path, const DestinationPath& dst_path,
                       const std::optional<Rewritten>& rewritten)
{
    if (!rewritten) {
        copy_file_with_times(src_path, dst_path);
        return;
    }
    std::string failure = rewritten->failure;
    if (rewritten->bytes) {
        try {
            write_file_bytes(dst_path, rewritten->bytes->pieces, src_path);
            return;
        } catch (...) {
            // The write's own error replaces the rewrite's text, and control falls through to the
            // report and the copy.
            failure = describe_current_exception();
        }
    }
    write_console_line(failure);
    copy_file_with_times(src_path, dst_path);
}

}  // namespace tobelin
