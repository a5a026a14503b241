#include "processing/images/loading/decoder_reports.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>

#include <vips/vips8>

namespace tobelin {
namespace {

// A damaged picture can give a report for every row; a few tell enough.
constexpr size_t kTextsKept = 16;

struct Record {
    std::mutex mutex;
    bool on = false;
    bool header_read = false;
    std::vector<std::string> header;
    std::vector<std::string> pixels;
};
Record record;
std::atomic<uint64_t> heard{0};

void keep_once(std::vector<std::string>& texts, std::string text)
{
    if (texts.size() < kTextsKept && std::find(texts.begin(), texts.end(), text) == texts.end())
        texts.push_back(std::move(text));
}

void on_warning(const gchar*, GLogLevelFlags, const gchar* message, gpointer)
{
    // libvips's own "error in tile X x Y" says where a failure was seen,
    // never what it was; the failure itself comes as an error.
    if (!message || std::string_view(message).starts_with("error in tile"))
        return;
    heard.fetch_add(1);
    const std::lock_guard lock(record.mutex);
    if (record.on)
        keep_once(record.header_read ? record.pixels : record.header, message);
}

void reset(bool on)
{
    const std::lock_guard lock(record.mutex);
    record.on = on;
    record.header_read = false;
    record.header.clear();
    record.pixels.clear();
}

}  // namespace

void listen_to_decoder_reports()
{
    // Never printed: a failed image is reported once, in its console line.
    g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, on_warning, nullptr);
}

uint64_t decoder_reports_heard()
{
    return heard.load();
}

DecoderReports::DecoderReports()
{
    reset(true);
}

DecoderReports::~DecoderReports()
{
    reset(false);
}

void DecoderReports::restart()
{
    reset(true);
}

std::vector<std::string> DecoderReports::with_header() const
{
    const std::lock_guard lock(record.mutex);
    return record.header;
}

std::vector<std::string> DecoderReports::with_pixels() const
{
    const std::lock_guard lock(record.mutex);
    std::vector<std::string> texts;
    for (const std::string& text : record.pixels)
        if (std::find(record.header.begin(), record.header.end(), text) == record.header.end())
            texts.push_back(text);
    return texts;
}

void mark_header_read()
{
    const std::lock_guard lock(record.mutex);
    if (record.on)
        record.header_read = true;
}

}  // namespace tobelin
