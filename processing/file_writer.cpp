#include "processing/file_writer.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

#include "processing/file_copy.h"
#include "processing/image_library.h"

namespace tobelin {
namespace {

std::string one_line(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "; ");
    return text.empty() ? "unknown error" : text;
}

}  // namespace

std::string describe_current_exception()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return one_line(e.what());
    } catch (...) {
        return "unknown error";
    }
}

void write_console_line(const std::string& description)
{
    std::string line = "画像処理エラー: " + description + "\n";
    const char* data = line.data();
    size_t size = line.size();
    while (size > 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EBADF || errno == EPIPE)
                return;  // no standard output: the line is dropped
            throw FileError(std::string("Cannot write to standard output: ") +
                            std::strerror(errno));
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void report_and_copy(const std::string& description, const std::string& src_path,
                     const DestinationPath& dst_path)
{
    write_console_line(description);
    copy_file_with_times(src_path, dst_path);
}

void write_rewritten_output(const std::string& src_path, const DestinationPath& dst_path,
                            const std::optional<std::string>& bytes, std::string failure)
{
    if (bytes) {
        try {
            write_file_bytes(dst_path, *bytes, src_path);
            return;
        } catch (...) {
            failure = describe_current_exception();
        }
    }
    report_and_copy(failure, src_path, dst_path);
}

void write_output_file(const std::string& src_path, const DestinationPath& dst_path,
                       std::string_view target_ext, std::optional<int> target_width,
                       int quality_val, bool convert_to_webp)
{
    if (!is_image_file(src_path)) {
        copy_file_with_times(src_path, dst_path);
        return;
    }
    std::optional<std::string> encoded;
    std::string failure;
    try {
        encoded = rewrite_image_file(
            src_path, {std::string(target_ext), target_width, quality_val, convert_to_webp});
    } catch (...) {
        failure = describe_current_exception();
    }
    write_rewritten_output(src_path, dst_path, encoded, failure);
}

}  // namespace tobelin
