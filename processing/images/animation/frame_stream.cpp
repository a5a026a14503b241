/*
 * Joins frames made one after another into one tall image that can be read while later frames are
 * still being made. A thread computes each frame into memory; the image's generate callback waits
 * for the frame it needs, copies rows out of it and counts the pixels read. A full count lets the
 * frame go and wakes the thread to make another. Both sides meet in one State, guarded by its
 * mutex and kept alive by the image.
 */
#include "processing/images/animation/frame_stream.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "processing/images/base/image_error.h"

namespace tobelin {

namespace {

// What every frame must share with the first, as its rows are copied
// into the stream's.
struct Layout {
    int width, height, bands;
    VipsBandFormat format;
    explicit Layout(const vips::VImage& frame)
        : width(frame.width()), height(frame.height()), bands(frame.bands()), format(frame.format())
    {
    }
    bool operator==(const Layout&) const = default;
};

}  // namespace

struct FrameStream::State {
    State(std::function<vips::VImage(int)> make, const vips::VImage& first, int count)
        : make_frame(std::move(make)), layout(first), frames(count),
          frame_pixels(static_cast<uint64_t>(layout.width) * static_cast<uint64_t>(layout.height)),
          made(static_cast<size_t>(count)), pixels_read(static_cast<size_t>(count))
    {
        made[0] = first;
    }

    const std::function<vips::VImage(int)> make_frame;
    const Layout layout;  // the first frame's, which every frame must have
    const int frames;
    // Must stay declared after `layout`: members are initialised in the order of declaration, and
    // this one is computed from it.
    const uint64_t frame_pixels;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<vips::VImage>> made;  // made and not yet read whole
    std::vector<uint64_t> pixels_read;
    int first_unread = 0;  // the first frame not yet read whole
    std::exception_ptr failure;
    int failed_frame = -1;
    bool stopping = false;
    std::thread maker;

    ~State()
    {
        {
            // Set under the lock, so that the maker cannot miss it between testing its condition
            // and going to sleep. The thread works on this object through a bare pointer, so it
            // must be joined before the members go.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (maker.joinable())
            maker.join();
    }

    void make_frames()
    {
        for (int i = 1; i < frames; ++i) {
            {
                std::unique_lock lock(mutex);
                // With kFramesAhead at 2 and nothing read, frames 1 and 2 are made; frame 3 waits
                // until frame 0 has been read whole.
                changed.wait(lock, [&] { return stopping || i <= first_unread + kFramesAhead; });
                if (stopping)
                    break;
            }
            bool failed = false;
            try {
                // Computed without the lock, so that readers can go on copying earlier frames
                // meanwhile.
                vips::VImage frame = make_frame(i).copy_memory();
                if (Layout(frame) != layout)
                    throw ImageError("Frame " + std::to_string(i) + " came out unlike the first");
                std::lock_guard lock(mutex);
                made[static_cast<size_t>(i)] = std::move(frame);
            } catch (...) {
                std::lock_guard lock(mutex);
                failure = std::current_exception();
                failed_frame = i;
                failed = true;
            }
            changed.notify_all();
            if (failed)
                break;
        }
        vips_thread_shutdown();
    }

    // Waits for frame `index`; empty if it will never come.
    std::optional<vips::VImage> frame(int index)
    {
        std::unique_lock lock(mutex);
        // The maker stops at its first failure, so no frame from there on will come, while earlier
        // ones can still be read. A frame already read whole is gone for good; without the last
        // test, a second read of it would wait forever.
        changed.wait(lock, [&] {
            return made[static_cast<size_t>(index)] || (failed_frame >= 0 && index >= failed_frame) ||
                   pixels_read[static_cast<size_t>(index)] == frame_pixels;
        });
        return made[static_cast<size_t>(index)];
    }

    void mark_read(int index, uint64_t pixels)
    {
        {
            std::lock_guard lock(mutex);
            uint64_t& read = pixels_read[static_cast<size_t>(index)];
            read += pixels;
            if (read < frame_pixels)
                return;
            made[static_cast<size_t>(index)].reset();
            // Frames may be finished out of order: if frame 1 is done before frame 0, this stays
            // at 0, then moves to 2 at once.
            while (first_unread < frames && pixels_read[static_cast<size_t>(first_unread)] == frame_pixels)
                ++first_unread;
        }
        changed.notify_all();
    }
};

namespace {

int generate(VipsRegion* out_region, void*, void* state_data, void*, gboolean*)
{
    auto& state = *static_cast<FrameStream::State*>(state_data);
    const VipsRect& r = out_region->valid;
    const size_t row_bytes = VIPS_IMAGE_SIZEOF_PEL(out_region->im) * static_cast<size_t>(r.width);
    // The region may straddle frames. With frames 100 rows high, a region of 30 rows from row 90
    // takes rows 90 to 99 of frame 0, then rows 0 to 19 of frame 1.
    for (int top = r.top; top < r.top + r.height;) {
        const int frame_height = state.layout.height;
        const int index = top / frame_height;
        const int frame_top = top - index * frame_height;
        const int rows = std::min(r.top + r.height - top, frame_height - frame_top);
        const std::optional<vips::VImage> frame = state.frame(index);
        if (!frame) {
            vips_error("FrameStream", "frame %d could not be made, or was read twice", index);
            return -1;
        }
        for (int y = 0; y < rows; ++y)
            std::memcpy(VIPS_REGION_ADDR(out_region, r.left, top + y),
                        VIPS_IMAGE_ADDR(frame->get_image(), r.left, frame_top + y), row_bytes);
        state.mark_read(index, static_cast<uint64_t>(r.width) * static_cast<uint64_t>(rows));
        top += rows;
    }
    return 0;
}

void release_state(VipsImage*, std::shared_ptr<FrameStream::State>* state)
{
    // If this was the last reference, ~State runs here and waits for the frame being made.
    delete state;
}

}  // namespace

FrameStream::FrameStream(int frames, std::function<vips::VImage(int)> make_frame)
{
    // In memory, each frame's rows can be copied from it, and its pipeline
    // let go at once.
    const vips::VImage first = make_frame(0).copy_memory();
    state_ = std::make_shared<State>(std::move(make_frame), first, frames);
    State& state = *state_;
    VipsImage* out = vips_image_new();
    image_ = vips::VImage(out);  // owns `out` from here on
    // The image keeps the state, and so the thread, as long as it lives.
    g_signal_connect(out, "postclose", G_CALLBACK(release_state),
                     new std::shared_ptr<State>(state_));
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, first.get_image(), nullptr))
        throw vips::VError();
    // Set after the pipeline call, which copies the first frame's height along with its other
    // header fields, and before generate, which needs the full height.
    out->Ysize = frames * state.layout.height;
    if (vips_image_generate(out, nullptr, generate, nullptr, &state, nullptr))
        throw vips::VError();
    // Started last, so that a throw above leaves no thread running.
    state.maker = std::thread(&State::make_frames, &state);
}

FrameStream::~FrameStream() = default;

void FrameStream::rethrow_failure() const
{
    std::exception_ptr failure;
    {
        std::lock_guard lock(state_->mutex);
        failure = state_->failure;
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace tobelin
