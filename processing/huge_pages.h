// Large decode buffers on transparent huge pages.
#pragma once

namespace tobelin {

// libjpeg zeroes a coefficient buffer the size of the whole picture for
// every progressive JPEG, and in 4 KiB pages each page costs a fault: about a
// fifth of the time of such a photo. glibc's malloc asks the kernel for huge
// pages only when its tunable is set at start-up, so this starts the program
// once more, with the same arguments and the tunable added. It returns when
// the tunable is already set or the restart is not possible; the program
// then runs as it is, only slower on those photos.
void restart_with_huge_pages(char** argv);

}  // namespace tobelin
