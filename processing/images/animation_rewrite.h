// The rewrite of an animation that stays one.
#pragma once

#include <vips/vips8>

#include "processing/images/base/encoded_bytes.h"
#include "processing/images/base/image_format.h"
#include "processing/images/base/rewrite_settings.h"
#include "processing/images/loading/image_loading.h"
#include "processing/images/memory_budget.h"

namespace tobelin {

// Every frame scaled on its own, so that none reads its neighbour's rows,
// by the size rule of one frame; delays and the loop count travel along.
EncodedBytes rewrite_animation(const ImageFile& file, vips::VImage image, int frames,
                               const RewriteSettings& settings, ImageFormat out_format,
                               MemoryBudget& budget);

}  // namespace tobelin
