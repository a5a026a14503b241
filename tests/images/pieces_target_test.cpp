#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "processing/images/encoding/pieces_target.h"
#include "processing/images/loading/image_loading.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

constexpr size_t kMiB = 1 << 20;

// Each step seeks (SEEK_SET) and then writes or reads; a file kept in one
// string is the model.
struct Step {
    size_t at;
    size_t length;  // bytes written, or read when `read`
    bool read = false;
};

TEST(PiecesTarget, SeeksWritesAndReadsBackAsAFileWould)
{
    start_image_library();
    const Step steps[] = {
        {0, kMiB + 10},         // across the first boundary
        {kMiB - 3, 7},          // overwrites across it
        {8, 100, true},         // reads from the first piece
        {kMiB - 5, 20, true},   // reads across the boundary
        {3 * kMiB + 1, 5},      // beyond the end: a hole of zeros
        {kMiB + 8, 4},          // overwrites the last bytes and extends
        {2 * kMiB, kMiB, true}, // reads the hole
        {4 * kMiB, 10, true},   // reads beyond the end: nothing
    };
    PiecesTarget out;
    VipsTarget* target = out.target().get_target();
    std::string model;
    int fill = 0;
    for (const Step& step : steps) {
        ASSERT_EQ(vips_target_seek(target, static_cast<gint64>(step.at), SEEK_SET),
                  static_cast<gint64>(step.at));
        if (step.read) {
            std::string got(step.length, '?');
            const gint64 n = vips_target_read(target, got.data(), step.length);
            const std::string want = step.at < model.size() ? model.substr(step.at, step.length) : "";
            ASSERT_EQ(n, static_cast<gint64>(want.size())) << step.at;
            EXPECT_EQ(got.substr(0, want.size()), want) << step.at;
            continue;
        }
        std::string data(step.length, '\0');
        for (char& c : data)
            c = static_cast<char>(++fill % 251);
        ASSERT_EQ(vips_target_write(target, data.data(), data.size()), 0);
        if (model.size() < step.at + data.size())
            model.resize(step.at + data.size(), '\0');
        model.replace(step.at, data.size(), data);
    }
    ASSERT_EQ(vips_target_end(target), 0);
    const EncodedBytes bytes = out.take();
    EXPECT_EQ(bytes.joined(), model);
    for (size_t i = 0; i + 1 < bytes.pieces.size(); ++i)
        EXPECT_EQ(bytes.pieces[i].size(), kMiB) << "every piece but the last is full";
}

TEST(PiecesTarget, ATiffOfManyPiecesReadsBackAsItsPicture)
{
    start_image_library();
    const vips::VImage picture = test::make_picture(1500, 900);  // 4 MB uncompressed
    PiecesTarget out;
    picture.tiffsave_target(out.target());
    const EncodedBytes bytes = out.take();
    ASSERT_GT(bytes.pieces.size(), 3u);
    test::TempDir dir;
    test::write_file(dir / "out.tiff", bytes.joined());
    const vips::VImage back = test::load_picture(dir / "out.tiff");
    ASSERT_EQ(back.width(), 1500);
    ASSERT_EQ(back.height(), 900);
    EXPECT_EQ((back - picture).abs().max(), 0.0);
}

}  // namespace
}  // namespace tobelin
