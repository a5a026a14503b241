// A rewrite's share of the image memory budget, from what its header says.
#pragma once

#include <cstdint>

#include <vips/vips8>

#include "processing/images/base/encoded_bytes.h"
#include "processing/images/base/image_format.h"
#include "processing/images/base/rewrite_settings.h"
#include "processing/images/loading/image_loading.h"
#include "processing/images/memory_budget.h"

namespace tobelin {

// What the rewrite of `image` (so far only its header) works on.
ImageShape job_shape(const ImageFile& file, const vips::VImage& image, int out_width, int out_height,
                     ImageFormat out_format, int threads, int frames = 1);

// The job's share of the budget, held from before anything is decoded
// until the job ends; a job ahead of its turn first claims room for its
// output to wait in, or is deferred.
class JobShare {
public:
    JobShare(MemoryBudget& budget, const ImageShape& shape, const RewriteSettings& settings)
        : output_bytes_(estimated_output_bytes(shape)),
          share_(after_claim(budget, settings, output_bytes_), estimated_job_bytes(shape))
    {
    }

    // The output keeps what it really takes of the share until it goes.
    EncodedBytes keep_output(EncodedBytes bytes)
    {
        bytes.reservation = share_.hand_over(bytes.size());
        return bytes;
    }

private:
    static MemoryBudget& after_claim(MemoryBudget& budget, const RewriteSettings& settings,
                                     uint64_t output_bytes)
    {
        if (settings.claim_output_room && !settings.claim_output_room(output_bytes))
            throw JobDeferred();
        return budget;
    }

    uint64_t output_bytes_;
    BudgetShare share_;
};

}  // namespace tobelin
