#include "processing/file_copy.h"

#include "processing/files/path_text.h"

namespace tobelin {
namespace {

// The output name is one name inside the output folder: it never reaches
// another folder, whatever the base name held.
std::string checked_destination(const DestinationPath& dst_path)
{
    if (!is_name_inside_folder(dst_path.file_name))
        throw FileError("Invalid file name '" + dst_path.file_name + "' in the output folder");
    return dst_path.text();
}

// Truncating the source itself would destroy it: that happens only when a
// listed file lies in an output folder that this run writes into again.
void refuse_source_as_destination(const std::string& src, const std::string& dst)
{
    if (is_same_file(src, dst))
        throw FileError("Cannot write '" + dst + "': it is the source file itself");
}

}  // namespace

void copy_file_with_times(const std::string& src_path, const DestinationPath& dst_path)
{
    const std::string dst = checked_destination(dst_path);
    SourceFile src(src_path);
    if (!src.is_regular())
        throw FileError("Cannot copy '" + src_path + "': not a regular file");
    refuse_source_as_destination(src_path, dst);
    OutputFile out(dst, true);
    out.copy_from(src);
    out.take_times_and_permissions_of(src);
    out.commit();
}

void write_file_bytes(const DestinationPath& dst_path, const std::vector<std::string>& pieces,
                      const std::string& src_path)
{
    const std::string dst = checked_destination(dst_path);
    refuse_source_as_destination(src_path, dst);
    OutputFile out(dst, false);
    for (const std::string& piece : pieces)
        out.write(piece.data(), piece.size());
    out.commit();
}

}  // namespace tobelin
