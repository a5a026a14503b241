#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "processing/frame_stream.h"
#include "processing/memory_budget.h"

namespace tobelin {
namespace {

TEST(MemoryBudget, AJobWaitsWhileTheOthersLeaveItNoRoom)
{
    MemoryBudget budget(100);
    budget.acquire(60);
    std::atomic<bool> admitted = false;
    std::thread second([&] {
        BudgetShare share(budget, 50);
        admitted = true;
    });
    // Until the second job is seen waiting; the limit only ends a broken test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (budget.waiting() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(budget.waiting(), 1);
    EXPECT_FALSE(admitted);
    budget.acquire(40);  // what fits beside the first is not held up
    budget.release(40);
    EXPECT_FALSE(admitted);
    budget.release(60);
    second.join();
    EXPECT_TRUE(admitted);
    EXPECT_EQ(budget.held(), 0u);
}

TEST(MemoryBudget, AJobLargerThanTheWholeBudgetIsRefused)
{
    MemoryBudget budget(100);
    EXPECT_THROW(budget.acquire(101), ImageError);
    EXPECT_EQ(budget.held(), 0u);
    EXPECT_EQ(budget.waiting(), 0);
}

TEST(MemoryBudget, EstimatesCountWhatHoldsTheWholePicture)
{
    const uint64_t mib = 1 << 20;
    ImageShape progressive{ImageFormat::jpeg, 20000, 15000, 3, 1, true, false, 800, 600, ImageFormat::jpeg};
    ImageShape baseline = progressive;
    baseline.progressive = false;
    ImageShape to_webp = baseline;
    to_webp.out_format = ImageFormat::webp;
    ImageShape enlarged = baseline;
    enlarged.width = 960, enlarged.height = 600, enlarged.out_width = 16000, enlarged.out_height = 10000;
    ImageShape interlaced_png{ImageFormat::png, 10000, 10000, 4, 2, false, true, 10000, 10000, ImageFormat::png};

    // 20000x15000 x 3 bands x 2 bytes of coefficients, and the small output.
    EXPECT_EQ(estimated_job_bytes(progressive), 1'800'000'000u + 800u * 600 * 3);
    EXPECT_LT(estimated_job_bytes(baseline), 2 * mib);
    EXPECT_EQ(estimated_job_bytes(to_webp), estimated_job_bytes(baseline) + 800u * 600 * 7);
    EXPECT_EQ(estimated_job_bytes(enlarged), 16000u * 10000 * 3);
    EXPECT_EQ(estimated_job_bytes(interlaced_png), 2 * 10000u * 10000 * 8);
    interlaced_png.width = interlaced_png.height = interlaced_png.out_width = interlaced_png.out_height = 17000;
    EXPECT_GT(estimated_job_bytes(interlaced_png), kImageMemoryBudget) << "refused: copied instead";
    // Anything under the pixel limit fits in the budget alone.
    ImageShape largest{ImageFormat::jpeg, 20000, 15000, 3, 1, true, false, 20000, 15000, ImageFormat::jpeg};
    EXPECT_LE(estimated_job_bytes(largest), kImageMemoryBudget);
}

TEST(MemoryBudget, AnAnimationCountsItsFileAFewFramesAndWhatItsEncoderHolds)
{
    // 54 frames of 800x500 (RGBA from the decoder) to 400x250, from a file
    // of 12 MB: frames are decoded and scaled one at a time.
    ImageShape gif{ImageFormat::gif, 800, 500 * 54, 4, 1, false, false, 400, 250 * 54, ImageFormat::gif};
    gif.frames = 54;
    gif.file_bytes = 12'000'000;
    const uint64_t in_frame = 800 * 500, out_frame = 400 * 250, out_pixels = out_frame * 54;
    const uint64_t decoding = 12'000'000 + 2 * in_frame * 4 + (kFramesAhead + 2) * out_frame * 4;
    EXPECT_EQ(estimated_job_bytes(gif), decoding + out_frame * 25 + out_pixels * 3 / 2);
    ImageShape to_webp = gif;
    to_webp.out_format = ImageFormat::webp;
    EXPECT_EQ(estimated_job_bytes(to_webp), decoding + out_pixels * 4 + 2 * out_frame * 4 + out_pixels * 4);
    // Every frame whole, in and out, would be several times that.
    ImageShape as_one_picture = gif;
    as_one_picture.frames = 1;
    EXPECT_GT(estimated_job_bytes(as_one_picture), 3 * estimated_job_bytes(gif));
}

}  // namespace
}  // namespace tobelin
