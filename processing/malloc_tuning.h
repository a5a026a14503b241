// How glibc's malloc serves the decoders' large buffers (Linux; elsewhere
// this does nothing).
#pragma once

namespace tobelin {

// Decoders ask for buffers of many megabytes; for a progressive JPEG libjpeg
// zeroes one as large as the whole picture. Served from fresh 4 KiB pages,
// such a buffer costs a page fault per page: about a fifth of the time of
// such a photo. So, before any thread starts:
// - huge pages: glibc asks the kernel for them only when its tunable is set
//   at start-up, so this starts the program once more, with the same
//   arguments and the tunable added (unless the user set it either way);
// - a fixed threshold for mapping buffers on their own, so that what one
//   photo frees the next reuses, and an arena for each usable CPU, so
//   that the workers do not queue on one arena's lock.
// When the restart is not possible the program runs on without huge pages.
void tune_malloc_for_images(char** argv);

}  // namespace tobelin
