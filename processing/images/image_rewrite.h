// The rewrite of one image: decode, scale to the target width, encode in the
// format of the target extension. Everything happens in memory, so a failed
// rewrite leaves nothing at the destination.
#pragma once

#include <string>

#include "processing/images/base/encoded_bytes.h"
#include "processing/images/base/rewrite_settings.h"
#include "processing/images/loading/image_loading.h"
#include "processing/images/memory_budget.h"

namespace tobelin {

// Returns the encoded output of `file`; throws ImageError, FileError,
// vips::VError or std::bad_alloc on any failure. Waits, once the header is
// read, until `budget` has room for what the rewrite will hold.
EncodedBytes rewrite_image(const ImageFile& file, const RewriteSettings& settings,
                          MemoryBudget& budget);

}  // namespace tobelin
