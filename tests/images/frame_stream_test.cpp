#include <algorithm>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "processing/image_library.h"
#include "processing/images/animation/frame_stream.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

constexpr int kWidth = 40, kHeight = 30;

// Frame `i`: a gradient of its own, so that frames cannot be mistaken for
// one another.
vips::VImage frame_picture(int i)
{
    return (test::make_picture(kWidth, kHeight) + i * 7).cast(VIPS_FORMAT_UCHAR);
}

// Reads rows [top, top + rows) of `image`, as an encoder asks for them.
std::vector<unsigned char> read_rows(const vips::VImage& image, int top, int rows)
{
    VipsRegion* region = vips_region_new(image.get_image());
    VipsRect rect{0, top, image.width(), rows};
    const int failed = vips_region_prepare(region, &rect);
    std::vector<unsigned char> bytes;
    if (!failed)
        for (int y = top; y < top + rows; ++y) {
            auto* row = reinterpret_cast<unsigned char*>(VIPS_REGION_ADDR(region, 0, y));
            bytes.insert(bytes.end(), row, row + VIPS_IMAGE_SIZEOF_LINE(image.get_image()));
        }
    g_object_unref(region);
    if (failed)
        throw vips::VError();
    return bytes;
}

std::vector<unsigned char> pixels_of(const vips::VImage& frame)
{
    return read_rows(frame.copy_memory(), 0, frame.height());
}

TEST(FrameStream, GivesEveryFrameInOrderAndMakesOnlyAFewAhead)
{
    const int frames = 40;
    // The reader waits, before each frame, until the maker has gone as far
    // as it may; a maker that ran further ahead would be seen then. Each
    // frame gives it another chance to be seen.
    std::atomic<int> read_whole = 0;
    std::atomic<int> beyond_bound = -1;
    std::vector<std::promise<void>> entered(frames);
    std::vector<std::shared_future<void>> has_entered;
    for (std::promise<void>& promise : entered)
        has_entered.push_back(promise.get_future().share());
    auto make = [&](int i) {
        if (i > read_whole + kFramesAhead)
            beyond_bound = i;
        entered[static_cast<size_t>(i)].set_value();
        return frame_picture(i);
    };
    {
        FrameStream stream(frames, make);
        const vips::VImage image = stream.image();
        ASSERT_EQ(image.width(), kWidth);
        ASSERT_EQ(image.height(), frames * kHeight);
        for (int k = 0; k < frames; ++k) {
            has_entered[static_cast<size_t>(std::min(frames - 1, k + kFramesAhead))].wait();
            // Half a frame, then the rest across into the next frame's rows.
            std::vector<unsigned char> got = read_rows(image, k * kHeight, kHeight / 2);
            ++read_whole;  // before the read that ends frame k lets the maker on
            const std::vector<unsigned char> rest =
                read_rows(image, k * kHeight + kHeight / 2, kHeight - kHeight / 2);
            got.insert(got.end(), rest.begin(), rest.end());
            EXPECT_EQ(got, pixels_of(frame_picture(k))) << "frame " << k;
        }
    }
    EXPECT_EQ(beyond_bound, -1) << "made before the reader came near it";
}

TEST(FrameStream, AFrameThatCannotBeMadeFailsItsReadingWithItsOwnFailure)
{
    auto make = [](int i) {
        if (i == 3)
            throw ImageError("frame three is damaged");
        return frame_picture(i);
    };
    FrameStream stream(6, make);
    EXPECT_NO_THROW(read_rows(stream.image(), 0, 3 * kHeight));
    EXPECT_THROW(read_rows(stream.image(), 3 * kHeight, kHeight), vips::VError);
    EXPECT_THROW(read_rows(stream.image(), 5 * kHeight, kHeight), vips::VError) << "after the failure";
    try {
        stream.rethrow_failure();
        FAIL() << "no failure kept";
    } catch (const ImageError& e) {
        EXPECT_STREQ(e.what(), "frame three is damaged");
    }
}

TEST(FrameStream, TheFirstFrameFailsAtOnceAndOtherFramesMustMatchIt)
{
    EXPECT_THROW(FrameStream(4, [](int) -> vips::VImage { throw ImageError("no first frame"); }),
                 ImageError);

    FrameStream stream(3, [](int i) { return i == 2 ? test::make_picture(kWidth, kHeight + 1) : frame_picture(i); });
    EXPECT_NO_THROW(read_rows(stream.image(), 0, 2 * kHeight));
    EXPECT_THROW(read_rows(stream.image(), 2 * kHeight, kHeight), vips::VError);
    EXPECT_THROW(stream.rethrow_failure(), ImageError);
}

TEST(FrameStream, AFrameReadWholeIsLetGoAndCannotBeReadAgain)
{
    FrameStream stream(4, frame_picture);
    EXPECT_NO_THROW(read_rows(stream.image(), 0, kHeight));
    EXPECT_THROW(read_rows(stream.image(), 0, 1), vips::VError);
    EXPECT_NO_THROW(stream.rethrow_failure()) << "reading twice is the reader's fault, no frame's";
}

TEST(FrameStream, EndsWhileFramesAreStillToBeRead)
{
    // The encoder gave up after the first frame: the stream's thread must
    // end with it, not wait for readers that will never come.
    std::promise<void> ahead_made;
    auto make = [&](int i) {
        if (i == kFramesAhead)
            ahead_made.set_value();
        return frame_picture(i);
    };
    {
        FrameStream stream(50, make);
        read_rows(stream.image(), 0, kHeight);
        ahead_made.get_future().wait();
    }
    SUCCEED();
}

}  // namespace
}  // namespace tobelin
