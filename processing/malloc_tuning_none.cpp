// Other systems' allocators have neither glibc's tunables nor its arenas:
// nothing to tune.
#include "processing/malloc_tuning.h"

namespace tobelin {

void tune_malloc_for_images(char**) {}

}  // namespace tobelin
