// An animation encoded in pieces side by side and joined: every frame,
// delay and the loop count survive, frames that store only what changed
// show what they showed across a piece's start, transparency within a
// piece survives, an animation whose pieces cannot be joined is encoded in
// one, and damage in a later piece still fails the rewrite.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "processing/image_library.h"
#include "processing/image_workers.h"
#include "processing/images/animation/animation_cuts.h"
#include "processing/images/animation/animation_join.h"
#include "processing/images/animation/side_by_side.h"
#include "processing/images/formats/webp_container.h"
#include "processing/images/loading/image_loading.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::TempDir;
using vips::VImage;

// A picture with a red square drawn at (x, y), and, with `hole`, a fully
// transparent square at the top left.
VImage frame_at(const VImage& background, int x, int y, bool hole = false)
{
    const VImage square = (VImage::black(16, 16, VImage::option()->set("bands", 4)) + std::vector<double>{255, 0, 0, 255})
                              .cast(VIPS_FORMAT_UCHAR);
    VImage frame = background.insert(square, x, y);
    if (hole)
        frame = frame.insert(VImage::black(24, 24, VImage::option()->set("bands", 4)), 0, 0);
    return frame;
}

struct Animation {
    std::vector<VImage> frames;
    std::vector<int> delays;
    int loop = 5;

    // The frames one below the other, as libvips holds an animation.
    VImage strip() const
    {
        VImage strip = VImage::arrayjoin(frames, VImage::option()->set("across", 1))
                           .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        strip.set(VIPS_META_PAGE_HEIGHT, frames[0].height());
        strip.set("delay", delays);
        strip.set("loop", loop);
        return strip;
    }
};

// `count` frames of 320x272 (2 megapixels together, enough to be cut into
// pieces): a still background under a moving square, so that each frame
// after the first stores only what changed; `hole(i)` punches a
// transparent corner into frame i.
Animation moving_square(int count, const std::function<bool(int)>& hole = [](int) { return false; })
{
    const VImage background = test::make_picture(320, 272).bandjoin_const({255});
    Animation animation;
    for (int i = 0; i < count; ++i) {
        animation.frames.push_back(frame_at(background, 40 + 8 * i, 100 + (i % 3) * 10, hole(i)).copy_memory());
        animation.delays.push_back(40 + 10 * (i % 4));
    }
    return animation;
}

VImage decoded(const std::string& bytes)
{
    return VImage::new_from_buffer(bytes, "", VImage::option()->set("n", -1)).copy_memory();
}

double psnr(const VImage& a, const VImage& b)
{
    const VImage difference = a.cast(VIPS_FORMAT_DOUBLE) - b.cast(VIPS_FORMAT_DOUBLE);
    const double mse = (difference * difference).avg();
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Frames of a GIF stored whole: covering the screen from its corner.
int whole_gif_frames(const std::string& gif)
{
    const auto u16 = [&](size_t at) { return static_cast<uint8_t>(gif[at]) | static_cast<uint8_t>(gif[at + 1]) << 8; };
    const auto table = [](uint8_t packed) { return packed & 0x80 ? size_t{3} << ((packed & 7) + 1) : 0; };
    const auto skip_sub_blocks = [&](size_t at) {
        while (gif.at(at) != 0)
            at += 1 + static_cast<uint8_t>(gif[at]);
        return at + 1;
    };
    size_t at = 13 + table(static_cast<uint8_t>(gif[10]));
    int whole = 0;
    while (gif.at(at) != 0x3B) {
        if (gif[at] == 0x21) {
            at = skip_sub_blocks(at + 2);
        } else {
            if (u16(at + 1) == 0 && u16(at + 3) == 0 && u16(at + 5) == u16(6) && u16(at + 7) == u16(8))
                ++whole;
            at = skip_sub_blocks(at + 10 + table(static_cast<uint8_t>(gif[at + 9])) + 1);
        }
    }
    return whole;
}

Rewritten rewrite_in_pieces(const std::string& path, ImageFormat format, int threads = 2)
{
    RewriteSettings settings;
    settings.format = format;
    settings.quality = 90;
    settings.threads = threads;
    return rewrite_to_memory(path, settings);
}

// Each frame of `out` shows what the source's frame showed, near enough
// for 256 colours, transparency included.
void expect_frames_of(const Animation& source, const VImage& out, const std::string& label)
{
    const int height = source.frames[0].height();
    ASSERT_EQ(out.get_int(VIPS_META_N_PAGES), static_cast<int>(source.frames.size())) << label;
    ASSERT_EQ(out.get_int(VIPS_META_PAGE_HEIGHT), height) << label;
    EXPECT_EQ(out.get_array_int("delay"), source.delays) << label;
    EXPECT_EQ(out.get_int("loop"), source.loop) << label;
    ASSERT_EQ(out.bands(), 4) << label;
    for (size_t i = 0; i < source.frames.size(); ++i) {
        const VImage frame = out.crop(0, static_cast<int>(i) * height, out.width(), height);
        const VImage alpha = source.frames[i][3];
        EXPECT_EQ(psnr(frame[3], alpha), 99) << label << ": frame " << i << "'s transparency";
        // Colour only where the frame is opaque.
        const VImage shown = (alpha > 0).ifthenelse(frame.extract_band(0, VImage::option()->set("n", 3)), 0);
        const VImage meant = (alpha > 0).ifthenelse(source.frames[i].extract_band(0, VImage::option()->set("n", 3)), 0);
        EXPECT_GT(psnr(shown, meant), 30) << label << ": frame " << i;
    }
}

TEST(AnimationPieces, EveryFrameDelayAndTheLoopSurviveAcrossThePiecesStarts)
{
    TempDir dir;
    // Frame 11 has a transparent corner, at the end of a piece (two
    // threads cut 24 frames into 8 pieces of 3): the next piece starts
    // opaque again.
    const Animation source = moving_square(24, [](int i) { return i == 11; });
    test::write_file(dir / "anim.gif", test::encode_picture(source.strip(), ".gif"));
    // Frames that store only what changed, but around the transparent ones.
    const int whole_in_source = whole_gif_frames(test::read_file(dir / "anim.gif"));
    ASSERT_LE(whole_in_source, 3);

    const Rewritten gif = rewrite_in_pieces(dir / "anim.gif", ImageFormat::gif);
    ASSERT_TRUE(gif.bytes) << gif.failure;
    const std::string out = gif.bytes->joined();
    // Each piece starts with a whole frame: the animation was cut.
    EXPECT_GT(whole_gif_frames(out), whole_in_source + 2);
    expect_frames_of(source, decoded(out), "GIF");

    const Rewritten webp = rewrite_in_pieces(dir / "anim.gif", ImageFormat::webp);
    ASSERT_TRUE(webp.bytes) << webp.failure;
    expect_frames_of(source, decoded(webp.bytes->joined()), "WebP");
}

// A WebP decoder composes every frame before the first it is asked for:
// a WebP's pieces start only on frames that hide all before them, each
// read from a file of its own frames.
TEST(AnimationPieces, TheCutsAndTheBytesAreTheRunsWhateverThreadsTheJobStartsWith)
{
    // A job's threads hang on how many images were left when it started;
    // its cuts, and so its bytes, must come from the run's answer alone.
    TempDir dir;
    test::write_file(dir / "anim.gif", test::encode_picture(moving_square(24).strip(), ".gif"));
    for (ImageFormat format : {ImageFormat::gif, ImageFormat::webp}) {
        std::vector<uint64_t> asked;
        std::string first;
        for (int threads : {1, 4}) {
            RewriteSettings settings;
            settings.format = format;
            settings.quality = 90;
            settings.threads = threads;
            settings.cut_threads = [&](uint64_t output_bytes) {
                asked.push_back(output_bytes);
                return 1;  // not cut: one piece
            };
            const Rewritten out = rewrite_to_memory(dir / "anim.gif", settings);
            ASSERT_TRUE(out.bytes) << out.failure;
            if (threads == 1)
                first = out.bytes->joined();
            else
                EXPECT_TRUE(out.bytes->joined() == first) << "threads " << threads;
        }
        ASSERT_EQ(asked.size(), 2u);
        // The most the output may take: four bytes a pixel of its frames at most.
        EXPECT_GE(asked[0], uint64_t{320} * 272 * 24);
        EXPECT_LE(asked[0], uint64_t{320} * 272 * 24 * 4);
    }
}

TEST(AnimationPieces, AWebPIsCutWhereAFrameHidesAllBeforeIt)
{
    TempDir dir;
    // Whole frames every 5 or 6, the others only what changed; frame 11
    // has a transparent corner.
    const Animation source = moving_square(24, [](int i) { return i == 11; });
    test::write_file(dir / "anim.webp", test::encode_picture(source.strip(), ".webp[Q=95,kmin=5,kmax=6]"));
    const WebpAnimationCuts cuts(test::read_file(dir / "anim.webp"));
    ASSERT_EQ(cuts.frames(), 24);
    ASSERT_GE(cuts.starts().size(), 3u);
    ASSERT_LE(cuts.starts().size(), 8u) << "most frames store only what changed";

    for (ImageFormat format : {ImageFormat::gif, ImageFormat::webp}) {
        const std::string label = format == ImageFormat::gif ? "GIF" : "WebP";
        const Rewritten pieced = rewrite_in_pieces(dir / "anim.webp", format);
        ASSERT_TRUE(pieced.bytes) << label << ": " << pieced.failure;
        const std::string out = pieced.bytes->joined();
        // A piece that started on a frame of only what changed would show
        // that alone, over nothing.
        expect_frames_of(source, decoded(out), label);
        const Rewritten one = rewrite_in_pieces(dir / "anim.webp", format, 1);
        ASSERT_TRUE(one.bytes) << label << ": " << one.failure;
        if (format == ImageFormat::gif) {
            EXPECT_GT(whole_gif_frames(out), whole_gif_frames(one.bytes->joined())) << "cut into pieces";
        } else {
            EXPECT_GT(WebpAnimationCuts(out).starts().size(), WebpAnimationCuts(one.bytes->joined()).starts().size())
                << "cut into pieces";
        }
    }
}

TEST(AnimationPieces, AnAnimationWhosePiecesWouldStartTransparentIsEncodedInOne)
{
    TempDir dir;
    const Animation source = moving_square(24, [](int) { return true; });
    test::write_file(dir / "holes.gif", test::encode_picture(source.strip(), ".gif"));
    for (ImageFormat format : {ImageFormat::gif, ImageFormat::webp}) {
        const Rewritten out = rewrite_in_pieces(dir / "holes.gif", format);
        ASSERT_TRUE(out.bytes) << out.failure;
        const std::string bytes = out.bytes->joined();
        if (format == ImageFormat::gif) {
            EXPECT_EQ(whole_gif_frames(bytes), 1);
        }
        expect_frames_of(source, decoded(bytes), format == ImageFormat::gif ? "GIF" : "WebP");
    }
}

TEST(AnimationPieces, OneAndTwoFramesAreLeftWhole)
{
    TempDir dir;
    for (int count : {1, 2}) {
        Animation source = moving_square(count);
        test::write_file(dir / "short.gif", test::encode_picture(count == 1 ? source.frames[0] : source.strip(), ".gif"));
        const Rewritten out = rewrite_in_pieces(dir / "short.gif", ImageFormat::gif);
        ASSERT_TRUE(out.bytes) << out.failure;
        const VImage image = decoded(out.bytes->joined());
        EXPECT_EQ(image.get_typeof(VIPS_META_N_PAGES) ? image.get_int(VIPS_META_N_PAGES) : 1, count);
        EXPECT_EQ(image.height(), 272 * count);
    }
}

TEST(AnimationPieces, AFrameThatCannotBeDecodedInALaterPieceFailsTheRewrite)
{
    // 24 whole frames of 320x272 in turn red, blue and green; frame 20's
    // image data starts with codes that no LZW table has yet.
    TempDir dir;
    std::vector<test::GifFrame> frames;
    for (int i = 0; i < 24; ++i)
        frames.push_back({0, 0, 320, 272, i % 3, 10});
    std::string gif = test::handmade_gif(320, 272, 0, frames);
    size_t frame = 0;
    for (int i = 0; i <= 20; ++i)
        frame = gif.find("\x21\xF9", frame + 1);
    ASSERT_NE(frame, std::string::npos);
    gif[frame + 8 + 12] = gif[frame + 8 + 13] = '\xFF';  // after the code size and block length
    test::write_file(dir / "bad.gif", gif);
    const Rewritten out = rewrite_in_pieces(dir / "bad.gif", ImageFormat::gif);
    EXPECT_FALSE(out.bytes);
    EXPECT_TRUE(out.failure.starts_with("GIF: ")) << out.failure;
}

TEST(AnimationPieces, AWorkerWithNoImageLeftTakesPiecesOfTheAnimationInHand)
{
    TempDir dir;
    const Animation source = moving_square(24);
    test::write_file(dir / "anim.gif", test::encode_picture(source.strip(), ".gif"));
    test::write_file(dir / "small.jpg", test::encode_picture(test::make_picture(64, 48), ".jpg"));
    std::vector<std::optional<ImageJob>> jobs = {ImageJob{dir / "anim.gif", {ImageFormat::gif, std::nullopt, 90}},
                                                 ImageJob{dir / "small.jpg", {ImageFormat::jpeg, std::nullopt, 90}}};
    // The animation (the larger file, so the first taken) starts with one
    // thread, as another image is left, and goes on once that image is
    // done: the other worker then has no image to start.
    std::promise<void> small_done;
    std::shared_future<void> small = small_done.get_future().share();
    std::atomic<int> helped = 0;
    Rewritten animation;
    {
        ImageWorkers workers(
            jobs, 2, 8, kWaitingBytesLimit,
            [&](size_t index) {
                if (index == 1)
                    small_done.set_value();
            },
            [&](size_t index, int threads) {
                if (index == 0) {
                    EXPECT_EQ(threads, 1);
                    small.wait();
                }
            },
            [&] { ++helped; });
        animation = workers.take(0);
        EXPECT_TRUE(workers.take(1).bytes);
    }
    ASSERT_TRUE(animation.bytes) << animation.failure;
    EXPECT_GE(helped, 1);
    expect_frames_of(source, decoded(animation.bytes->joined()), "GIF");
}

// The header's decoder reads the whole GIF to count its frames, and the
// pieces share one copy of the file of their own: the header's decoder,
// with what it read, is let go before they start.
TEST(AnimationPieces, TheHeadersDecoderLetsGoOfTheFileBeforeThePiecesStart)
{
    TempDir dir;
    test::write_file(dir / "anim.gif", test::encode_picture(moving_square(24).strip(), ".gif"));
    const int held_before = image_files_held();
    RewriteSettings settings;
    settings.format = ImageFormat::gif;
    settings.quality = 90;
    settings.threads = 1;
    // Offered once the pieces are ready to start; no other thread takes it.
    std::optional<int> held_at_pieces;
    settings.offer_work = [&](const std::function<void()>&) {
        held_at_pieces = image_files_held();
        return std::shared_ptr<void>();
    };
    const Rewritten out = rewrite_to_memory(dir / "anim.gif", settings);
    ASSERT_TRUE(out.bytes) << out.failure;
    ASSERT_TRUE(held_at_pieces) << "the animation was not cut into pieces";
    EXPECT_EQ(*held_at_pieces, held_before);
    EXPECT_EQ(image_files_held(), held_before);
}

// Pieces joined are the frames that each piece shows alone, to the pixel:
// the second piece's frames, stored against its own first, and its
// colours, from its own global table.
TEST(AnimationJoin, JoinedPiecesShowEachPiecesOwnFrames)
{
    const Animation whole = moving_square(6);
    for (const char* suffix : {".gif", ".webp"}) {
        SCOPED_TRACE(suffix);
        std::vector<std::string> pieces;
        std::vector<VImage> shown;
        for (int first : {0, 3}) {
            Animation piece;
            piece.frames.assign(whole.frames.begin() + first, whole.frames.begin() + first + 3);
            piece.delays.assign(whole.delays.begin() + first, whole.delays.begin() + first + 3);
            pieces.push_back(test::encode_picture(piece.strip(), suffix));
            shown.push_back(decoded(pieces.back()));
        }
        if (std::string(suffix) == ".gif") {
            ASSERT_EQ(whole_gif_frames(pieces[1]), 1);
        }
        const std::string joined = std::string(suffix) == ".gif" ? join_gif_pieces(pieces) : join_webp_pieces(pieces);
        const VImage out = decoded(joined);
        ASSERT_EQ(out.get_int(VIPS_META_N_PAGES), 6);
        EXPECT_EQ(out.get_array_int("delay"), whole.delays);
        EXPECT_EQ(out.get_int("loop"), 5);
        const VImage expected = VImage::arrayjoin(shown, VImage::option()->set("across", 1));
        EXPECT_EQ(psnr(out, expected), 99);
    }
}

TEST(AnimationJoin, APieceThatStartsTransparentOrIsCutIsRefused)
{
    const Animation opaque = moving_square(4);
    const Animation holes = moving_square(4, [](int) { return true; });
    const Animation hole_second = moving_square(4, [](int i) { return i == 1; });
    for (const char* suffix : {".gif", ".webp"}) {
        SCOPED_TRACE(suffix);
        const bool gif = std::string(suffix) == ".gif";
        const auto join = [&](const std::vector<std::string>& pieces) {
            return gif ? join_gif_pieces(pieces) : join_webp_pieces(pieces);
        };
        const std::string first = test::encode_picture(opaque.strip(), suffix);
        EXPECT_THROW(join({first, test::encode_picture(holes.strip(), suffix)}), PiecesDoNotJoin);
        // An opaque frame before a transparent one is cleared after it
        // shows, which a decoder may do with the background colour.
        if (gif) {
            EXPECT_THROW(join({first, test::encode_picture(hole_second.strip(), suffix)}), PiecesDoNotJoin);
        }
        const std::string second = test::encode_picture(opaque.strip(), suffix);
        for (size_t cut : {size_t{5}, second.size() / 2, second.size() - 2}) {
            try {
                join({first, second.substr(0, cut)});
                ADD_FAILURE() << "a piece cut at " << cut << " was joined";
            } catch (const PiecesDoNotJoin&) {
                ADD_FAILURE() << "a piece cut at " << cut << " was taken for a sound one";
            } catch (const ImageError&) {
            }
        }
    }
}

TEST(WebpCuts, EachRunShowsWhatItsFramesShowInTheWholeFile)
{
    const Animation source = moving_square(12);
    const std::string file = test::encode_picture(source.strip(), ".webp[kmin=3,kmax=4]");
    const WebpAnimationCuts cuts(file);
    const std::vector<int>& starts = cuts.starts();
    ASSERT_GE(starts.size(), 3u);
    ASSERT_LT(starts.size(), 12u);
    const VImage whole = decoded(file);
    for (size_t i = 0; i < starts.size(); ++i) {
        const int end = i + 1 < starts.size() ? starts[i + 1] : 12;
        const VImage run = decoded(cuts.run(starts[i], end));
        ASSERT_EQ(run.get_int(VIPS_META_N_PAGES), end - starts[i]);
        EXPECT_EQ(run.get_array_int("delay"), std::vector<int>(source.delays.begin() + starts[i], source.delays.begin() + end));
        EXPECT_EQ(run.get_int("loop"), 5);
        EXPECT_EQ(psnr(run, whole.crop(0, starts[i] * 272, 320, (end - starts[i]) * 272)), 99) << "from frame " << starts[i];
    }
    const int not_a_start = starts[1] - 1;
    ASSERT_FALSE(std::binary_search(starts.begin(), starts.end(), not_a_start));
    EXPECT_THROW(cuts.run(not_a_start, 12), ImageError);
    EXPECT_THROW(WebpAnimationCuts(file.substr(0, file.size() / 2)), ImageError);
    EXPECT_THROW(WebpAnimationCuts(std::string("RIFF\x0C\0\0\0WEBPVP8 \0\0\0\0", 20)), ImageError)
        << "a still in the simple format";
    EXPECT_EQ(WebpAnimationCuts(test::encode_picture(source.frames[0], ".webp")).frames(), 0) << "a still with alpha";
}

// A chunk as a WebP file holds it.
std::string webp_chunk(std::string_view fourcc, const std::string& payload)
{
    std::string chunk(fourcc);
    for (int shift = 0; shift < 32; shift += 8)
        chunk += static_cast<char>(payload.size() >> shift & 0xFF);
    return chunk + payload + (payload.size() % 2 ? std::string(1, '\0') : "");
}

std::string le24(uint32_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value >> 16 & 0xFF)};
}

// A frame of an animation of 64x48, its data chunks named but holding no
// pixels: enough for what the chunks tell.
struct ChunkFrame {
    bool whole;
    std::vector<std::string_view> data;
    bool replaces = false;  // not blended onto what lies below
    bool cleared = false;   // back to transparent once shown
};

std::string chunk_animation(const std::vector<ChunkFrame>& frames)
{
    std::vector<std::string> chunks = {webp_chunk("VP8X", std::string("\x12\0\0\0", 4) + le24(63) + le24(47)),
                                       webp_chunk("ANIM", std::string(6, '\0'))};
    for (const ChunkFrame& frame : frames) {
        std::string payload = le24(frame.whole ? 0 : 2) + le24(frame.whole ? 0 : 2) + le24(frame.whole ? 63 : 31) +
                              le24(frame.whole ? 47 : 23) + le24(100) +
                              static_cast<char>((frame.replaces ? 2 : 0) | (frame.cleared ? 1 : 0));
        for (std::string_view name : frame.data)
            payload += webp_chunk(name, "data");
        chunks.push_back(webp_chunk("ANMF", payload));
    }
    return webp_file(std::vector<std::string_view>(chunks.begin(), chunks.end()));
}

TEST(WebpCuts, TheCanvasIsOpaqueWhereItsChunksShowIt)
{
    const ChunkFrame whole{true, {"VP8 "}};
    const ChunkFrame part{false, {"VP8 "}};
    const ChunkFrame blended{false, {"ALPH", "VP8 "}};
    const ChunkFrame replacing{false, {"ALPH", "VP8 "}, true};
    const ChunkFrame whole_then_cleared{true, {"VP8 "}, false, true};
    const ChunkFrame whole_with_alpha{true, {"ALPH", "VP8 "}, true};
    const ChunkFrame whole_lossless{true, {"VP8L"}, true};  // its header's alpha bit clear
    const struct {
        std::vector<ChunkFrame> frames;
        std::vector<bool> opaque;
        const char* what;
    } cases[] = {
        {{whole, part, blended}, {true, true, true}, "opaque pixels, or alpha blended onto opaque ones"},
        {{whole, replacing, part, whole}, {true, false, false, true}, "alpha that replaces, until a whole opaque frame"},
        {{whole_then_cleared, part}, {true, false}, "cleared once shown"},
        {{part, whole_with_alpha, whole_lossless}, {false, false, false}, "never all under opaque pixels"},
    };
    for (const auto& c : cases) {
        const std::string file = chunk_animation(c.frames);
        EXPECT_EQ(WebpAnimationCuts(file).opaque_canvas(0, static_cast<int>(c.frames.size())), c.opaque) << c.what;
    }
    // A run is composed from nothing, as its own file shows it.
    const std::string file = chunk_animation({whole, part, blended});
    EXPECT_EQ(WebpAnimationCuts(file).opaque_canvas(1, 3), (std::vector<bool>{false, false}));
}

// Frames that the file shows opaque are scaled as they are; one with a
// hole is still scaled with its colour weighted by its alpha, so that the
// colour hidden in the hole does not bleed into its edge.
TEST(AnimationPieces, AFrameWithAHoleAmongOpaqueOnesIsScaledWithoutAFringe)
{
    TempDir dir;
    const VImage background =
        (VImage::black(320, 272, VImage::option()->set("bands", 4)) + std::vector<double>{230, 210, 190, 255})
            .cast(VIPS_FORMAT_UCHAR)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    Animation source;
    constexpr int kHoleFrame = 13;
    for (int i = 0; i < 28; ++i) {
        VImage frame = frame_at(background, 100 + 6 * i, 150);
        if (i == kHoleFrame)
            frame = frame.insert(VImage::black(24, 24, VImage::option()->set("bands", 4)), 40, 40);
        source.frames.push_back(frame.copy_memory());
        source.delays.push_back(50);
    }
    // `exact`: the black hidden in the hole stays there.
    test::write_file(dir / "hole.webp", test::encode_picture(source.strip(), ".webp[Q=95,kmin=5,kmax=6,exact]"));
    const std::string file = test::read_file(dir / "hole.webp");
    const std::vector<bool> opaque = WebpAnimationCuts(file).opaque_canvas(0, 28);
    ASSERT_FALSE(opaque[kHoleFrame]);
    ASSERT_GE(std::count(opaque.begin(), opaque.end(), true), 20) << "frames known opaque";

    RewriteSettings settings;
    settings.format = ImageFormat::webp;
    settings.quality = 90;
    settings.threads = 2;
    settings.target_width = 300;
    const Rewritten out = rewrite_to_memory(dir / "hole.webp", settings);
    ASSERT_TRUE(out.bytes) << out.failure;
    ASSERT_GT(WebpAnimationCuts(out.bytes->joined()).starts().size(), 1u) << "cut into pieces";
    const VImage frames = decoded(out.bytes->joined());
    ASSERT_EQ(frames.width(), 300);
    const VImage frame = frames.crop(0, kHoleFrame * 255, 300, 255);
    // Around the hole, what shows (colour times alpha) against the source
    // scaled with its colour weighted by alpha.
    const auto shown_at_the_edge = [](const VImage& image) {
        return image.crop(26, 26, 46, 46).premultiply().extract_band(0, VImage::option()->set("n", 3));
    };
    const VImage meant = source.frames[kHoleFrame].premultiply().resize(
        300.0 / 320, VImage::option()->set("vscale", 255.0 / 272)->set("kernel", VIPS_KERNEL_LANCZOS3));
    EXPECT_GT(psnr(shown_at_the_edge(frame), meant.crop(26, 26, 46, 46).extract_band(0, VImage::option()->set("n", 3))),
              34);
}

TEST(PieceStarts, EvenCutsMovedToTheNearestFrameThatMayStartAPiece)
{
    std::vector<int> every(54);
    std::iota(every.begin(), every.end(), 0);
    const std::vector<int> pan_keys{0, 1, 2, 3, 4, 5, 6, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                    22, 23, 24, 25, 26, 27, 28, 29, 30, 36, 42, 48};
    struct Case {
        int frames, pieces;
        std::vector<int> may_start;
        std::vector<int> expected;
    };
    const std::vector<Case> cases{
        {24, 8, every, {0, 3, 6, 9, 12, 15, 18, 21}},
        {54, 8, pan_keys, {0, 6, 13, 20, 27, 36, 42, 48}},  // 33 is as near 30 as 36: the later
        {10, 8, {0, 9}, {0}},                                 // a last piece of one frame
        {5, 4, every, {0, 2}},                                // two frames a piece at least
        {6, 2, {0, 1, 5}, {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(piece_starts(c.frames, c.pieces, c.may_start, 2), c.expected) << c.frames << " frames";
}

TEST(PieceOrder, TheCostliestPiecesAreTakenFirstAndEqualOnesInTheirOrder)
{
    EXPECT_EQ(costliest_first({3, 9, 1, 9, 5}), (std::vector<int>{1, 3, 4, 0, 2}));
    EXPECT_EQ(costliest_first({0, 0, 0}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(costliest_first({}), std::vector<int>{});
}

TEST(SideBySide, EveryThreadTakesPiecesAndAFailureOrAGiveUpIsReported)
{
    // The first piece taken waits until another thread has taken one: with
    // one thread doing every piece, the wait would run out.
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::thread::id> threads;
    bool gate_taken = false;
    const RunPiece record = [&](int piece, const std::atomic<bool>&) -> std::optional<std::string> {
        std::unique_lock lock(mutex);
        threads.insert(std::this_thread::get_id());
        changed.notify_all();
        if (!std::exchange(gate_taken, true)) {
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return threads.size() >= 2; }));
        }
        return std::to_string(piece);
    };
    const auto results = run_side_by_side(8, 2, record);
    ASSERT_TRUE(results);
    EXPECT_EQ(*results, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(threads.size(), 2u);

    // One thread of its own, and one that takes up the work offered.
    threads.clear();
    gate_taken = false;
    std::thread taker;
    const auto offered = run_side_by_side(
        8, 1, record,
        [&](std::function<void()> work) {
            taker = std::thread(work);
            return std::shared_ptr<void>(nullptr, [&](void*) { taker.join(); });
        },
        2);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->size(), 8u);
    EXPECT_EQ(threads.size(), 2u);

    EXPECT_FALSE(run_side_by_side(4, 2, [](int piece, const std::atomic<bool>&) -> std::optional<std::string> {
        if (piece == 2)
            return std::nullopt;
        return "piece";
    }));
    EXPECT_THROW(run_side_by_side(4, 2, [](int piece, const std::atomic<bool>& given_up) -> std::optional<std::string> {
                     if (piece == 3)
                         throw ImageError("damaged");
                     if (given_up)
                         throw PieceStopped();
                     return "piece";
                 }),
                 ImageError);
}

}  // namespace
}  // namespace tobelin
