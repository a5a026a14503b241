#include "processing/images/loading/damage_text.h"

namespace tobelin {
namespace {

std::string_view name_of(ImageFormat format)
{
    switch (format) {
    case ImageFormat::jpeg: return "JPEG";
    case ImageFormat::png: return "PNG";
    case ImageFormat::webp: return "WebP";
    case ImageFormat::tiff: return "TIFF";
    case ImageFormat::gif: return "GIF";
    case ImageFormat::bmp: return "BMP";
    }
    return "image";
}

}  // namespace

std::string_view first_line(std::string_view text)
{
    while (!text.empty() && (text.front() == '\n' || text.front() == ' '))
        text.remove_prefix(1);
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

namespace {

// libvips starts an error with the name of the operation or library part
// that raised it; a decoder's own message may start with a chunk or field
// name ("iCCP: too short"), which stays.
bool is_libvips_name(std::string_view name)
{
    return name.starts_with("Vips") || name.ends_with("2vips") || name.find("load") != name.npos ||
           name == "vipspng" || name == "webp" || name == "source_custom" || name == "tobelin";
}

// An encoder's or target's complaint, such as "unable to write to target",
// which a damaged picture may draw once its pixels reach the encoder.
bool from_writing(std::string_view line)
{
    const std::string_view name = line.substr(0, line.find(": "));
    return name.find("save") != name.npos || name.find("arget") != name.npos ||
           name == "FrameStream";
}

}  // namespace

bool is_warning_count(std::string_view report)
{
    return report.starts_with("read gave ") && report.ends_with(" warnings");
}

std::string damage_line(ImageFormat format, std::string_view words)
{
    std::string_view text = first_line(words);
    // An encoder's complaint ("webpsave: image too large") is not about the
    // source's format, and keeps its own name.
    if (from_writing(text))
        return std::string(text);
    if (const size_t colon = text.find(": "); colon != text.npos) {
        const std::string_view name = text.substr(0, colon);
        if (name.find(' ') == name.npos && is_libvips_name(name))
            text.remove_prefix(colon + 2);
    }
    if (text.empty())
        text = "the decoder failed without a reason";
    return std::string(name_of(format)) + ": " + std::string(text);
}

std::string telling_words(const std::vector<std::string>& pixel_reports, std::string_view error,
                          const std::vector<std::string>& header_reports)
{
    std::string report;
    for (const std::string& text : pixel_reports)
        if (report.empty() && !is_warning_count(text))
            report = first_line(text);
    const std::string_view first = first_line(error);
    // The decoder's words may say more than libvips's error ("libpng read
    // error"), and then follow it.
    if (!first.empty() && !from_writing(first))
        return report.empty() || first.find(report) != first.npos
                   ? std::string(first)
                   : std::string(first) + " (" + report + ")";
    if (!report.empty())
        return report;
    if (!first.empty())
        return std::string(first);
    if (!pixel_reports.empty())
        return pixel_reports.front();
    for (const std::string& report : header_reports)
        if (!is_warning_count(report))
            return report;
    return header_reports.empty() ? std::string() : header_reports.front();
}

}  // namespace tobelin
