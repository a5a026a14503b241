// What every platform's file code shares, built on the platform's SourceFile.
#include "processing/files/file_io.h"

#include <algorithm>

namespace tobelin {

// Returned by pointer because a SourceFile can be neither copied nor moved.
std::unique_ptr<SourceFile> open_regular_file(const std::string& path)
{
    auto file = std::make_unique<SourceFile>(path);
    if (!file->is_regular())
        throw FileError("Cannot read '" + path + "': not a regular file");
    return file;
}

std::string read_file_start(const std::string& path, size_t limit)
{
    std::unique_ptr<SourceFile> in = open_regular_file(path);
    // Compared as uint64_t, so a large file's size is not cut before the limit applies; npos
    // leaves the size as it is.
    std::string bytes(static_cast<size_t>(std::min<uint64_t>(in->size(), limit)), '\0');
    // Fewer bytes come when the file shrank since opening.
    bytes.resize(in->read(bytes.data(), bytes.size()));
    return bytes;
}

std::string read_file_bytes(const std::string& path)
{
    return read_file_start(path, std::string::npos);
}

}  // namespace tobelin
