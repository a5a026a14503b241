#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

#include "processing/images/animation/frame_stream.h"
#include "processing/images/base/image_limits.h"
#include "processing/images/encoding/lossless_trial.h"
#include "processing/images/image_rewrite.h"
#include "processing/images/memory_budget.h"
#include "tests/test_support.h"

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

TEST(MemoryBudget, AnOutputHandedOverHoldsItsShareUntilItGoes)
{
    MemoryBudget budget(100);
    std::shared_ptr<void> output;
    {
        BudgetShare share(budget, 80);
        output = share.hand_over(30);
        EXPECT_EQ(budget.held(), 30u) << "the rest goes back at once";
    }
    EXPECT_EQ(budget.held(), 30u) << "the job's end leaves the output's share";
    const std::shared_ptr<void> copy = output;
    output.reset();
    EXPECT_EQ(budget.held(), 30u);
    EXPECT_THROW(budget.set_capacity(50), std::logic_error);
    (void)copy;
}

TEST(MemoryBudget, OutputsHandedOverAreGivenBackWhenDropped)
{
    MemoryBudget budget(100);
    {
        BudgetShare share(budget, 80);
        const std::shared_ptr<void> output = share.hand_over(500);  // never more than the share
        EXPECT_EQ(budget.held(), 80u);
    }
    EXPECT_EQ(budget.held(), 0u);
    EXPECT_EQ(budget.peak(), 80u);
    budget.set_capacity(50);
    EXPECT_THROW(budget.acquire(60), ImageError);
}

// The estimates' parts; bench/job_memory.sh measures them against real jobs,
// and linux_tests checks that each covers its job's measured peak.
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
    ImageShape plain_png = interlaced_png;
    plain_png.interlaced = false;

    // 20000x15000 x 3 bands x 2 bytes of coefficients.
    EXPECT_EQ(estimated_job_bytes(progressive) - estimated_job_bytes(baseline), 1'800'000'000u);
    EXPECT_LT(estimated_job_bytes(baseline), 300 * mib) << "a streamed reduction holds rows only";
    // The WebP encoder holds 16 bytes a pixel, jpegli a small JPEG's
    // coefficients and their symbols (6 bytes a sample, 3 samples a pixel).
    EXPECT_EQ(estimated_job_bytes(baseline) - estimated_job_bytes(to_webp), 800u * 600 * (18 - 16));
    // A picture not coded lossy may be tried lossless too.
    ImageShape png_to_webp = to_webp;
    png_to_webp.format = ImageFormat::png;
    EXPECT_EQ(estimated_job_bytes(png_to_webp) - estimated_job_bytes(to_webp), 800u * 600 * kLosslessTrialBytes);
    // Not beyond its limit: a 100-megapixel PNG fits as lossy WebP alone.
    ImageShape large_png_to_webp = png_to_webp, large_jpeg_to_webp = to_webp;
    large_png_to_webp.out_width = large_jpeg_to_webp.out_width = 12500;
    large_png_to_webp.out_height = large_jpeg_to_webp.out_height = 8000;
    EXPECT_EQ(estimated_job_bytes(large_png_to_webp), estimated_job_bytes(large_jpeg_to_webp));
    EXPECT_LT(estimated_job_bytes(large_png_to_webp), kImageMemoryBudget);
    ImageShape grey = baseline;
    grey.bands = 1;
    ImageShape grey_to_webp = grey;
    grey_to_webp.out_format = ImageFormat::webp;
    EXPECT_EQ(estimated_job_bytes(grey_to_webp) - estimated_job_bytes(grey), 800u * 600 * (16 - 6))
        << "a grey JPEG holds one sample a pixel";
    EXPECT_GT(estimated_job_bytes(enlarged), estimated_output_bytes(enlarged));
    EXPECT_GE(estimated_output_bytes(enlarged), 16000u * 10000 * 3);
    EXPECT_EQ(estimated_job_bytes(interlaced_png) - estimated_job_bytes(plain_png), 10000u * 10000 * 8);
    EXPECT_GE(estimated_output_bytes(plain_png), 10000u * 10000 * 8);
    ImageShape more_threads = baseline;
    more_threads.threads = 4;
    EXPECT_GT(estimated_job_bytes(more_threads), estimated_job_bytes(baseline));
    interlaced_png.width = interlaced_png.height = interlaced_png.out_width = interlaced_png.out_height = 17000;
    EXPECT_GT(estimated_job_bytes(interlaced_png), kImageMemoryBudget) << "refused: copied instead";
    // An 8-bit photo at the pixel limit fits in the budget alone, even as a
    // progressive JPEG kept at its size.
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
    EXPECT_GE(estimated_job_bytes(gif), decoding + out_frame * 25 + out_pixels * 3 / 2);
    ImageShape to_webp = gif;
    to_webp.out_format = ImageFormat::webp;
    EXPECT_GE(estimated_job_bytes(to_webp), decoding + out_pixels * 4 + out_frame * 16 + out_pixels * 4);
    // Cut into pieces, two at a time: each decodes, scales and encodes
    // frames of its own, from one copy of the file, and the pieces' files
    // wait to be joined.
    ImageShape in_pieces = gif;
    in_pieces.threads = 2;
    EXPECT_GE(estimated_job_bytes(in_pieces),
              estimated_job_bytes(gif) + 2 * in_frame * 4 + (kFramesAhead + 2) * out_frame * 4 + out_frame * 25 +
                  estimated_output_bytes(gif));
    EXPECT_LT(estimated_job_bytes(in_pieces), 2 * estimated_job_bytes(gif)) << "the file counted once";
    // A WebP's pieces each read a file of their own frames, cut from it.
    ImageShape webp_in_pieces = in_pieces;
    webp_in_pieces.format = ImageFormat::webp;
    EXPECT_GE(estimated_job_bytes(webp_in_pieces), estimated_job_bytes(in_pieces) + 12'000'000);
    // Every frame whole, in and out, would be several times that.
    ImageShape as_one_picture = gif;
    as_one_picture.frames = 1;
    EXPECT_GT(estimated_job_bytes(as_one_picture), 3 * estimated_job_bytes(gif));
}

// A real image of 600x400 for a real rewrite.
struct RealJob {
    test::TempDir dir;
    std::string path = dir / "in.png";
    RealJob() { test::write_file(path, test::encode_picture(test::make_picture(600, 400), ".png")); }
};

TEST(MemoryBudget, ARewrittenImageHoldsItsOutputsShareUntilTheOutputGoes)
{
    const RealJob job;
    MemoryBudget budget(kImageMemoryBudget);
    RewriteSettings settings;
    settings.format = ImageFormat::bmp;  // uncompressed, so the output is large
    auto bytes = std::make_unique<EncodedBytes>(rewrite_image(ImageFile(job.path), settings, budget));
    ASSERT_GE(bytes->size(), 600u * 400 * 3);
    EXPECT_EQ(budget.held(), bytes->size()) << "the output waits to be written";
    EXPECT_GT(budget.peak(), bytes->size()) << "the job held more while it worked";
    bytes.reset();
    EXPECT_EQ(budget.held(), 0u);
}

TEST(MemoryBudget, AJobAheadOfItsTurnWithoutRoomForItsOutputIsDeferredBeforeDecoding)
{
    const RealJob job;
    MemoryBudget budget(kImageMemoryBudget);
    RewriteSettings settings;
    settings.format = ImageFormat::png;
    uint64_t asked = 0;
    settings.claim_output_room = [&](uint64_t bytes) {
        asked = bytes;
        return false;
    };
    EXPECT_THROW(rewrite_image(ImageFile(job.path), settings, budget), JobDeferred);
    EXPECT_GE(asked, 600u * 400 * 3) << "room for the whole output is asked for";
    EXPECT_EQ(budget.peak(), 0u) << "nothing was held, nor decoded";
}

}  // namespace
}  // namespace tobelin
