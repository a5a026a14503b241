// The scaled frames of an animation, made on a thread of their own while
// the encoder takes the frames before them: a GIF encoder spends most of its
// time quantising one frame, and the next one is scaled meanwhile.
#pragma once

#include <functional>
#include <memory>

#include <vips/vips8>

namespace tobelin {

// Frames made ahead of the first one not yet read whole, at most.
inline constexpr int kFramesAhead = 2;

class FrameStream {
public:
    // The `frames` pictures that `make_frame(i)` gives (all of one size and
    // layout; each is computed into memory), one below the other. Frame 0 is
    // made here, and its failure thrown here; the others on the stream's
    // own thread, one at a time. A frame is let go once all its pixels have
    // been read, so each pixel may be read only once, as encoders do.
    FrameStream(int frames, std::function<vips::VImage(int index)> make_frame);
    ~FrameStream();
    FrameStream(const FrameStream&) = delete;
    FrameStream& operator=(const FrameStream&) = delete;

    // The frames as one image, with frame 0's metadata; reading a frame
    // that could not be made fails.
    vips::VImage image() const { return image_; }

    // Throws the failure of the frame that could not be made, if any: the
    // reader's own failure only says that its input failed.
    void rethrow_failure() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    vips::VImage image_;
};

}  // namespace tobelin
