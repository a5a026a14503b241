// How many CPUs this process may run on: its affinity, which a cpuset, a
// container or `taskset` narrows, not the machine's count.
#pragma once

namespace tobelin {

// At least 1.
int usable_cores();

}  // namespace tobelin
