// Finding and loading a library that ships with the program, by the rules of
// this platform (program_library_posix.cpp, program_library_windows.cpp).
#pragma once

#include <string>

namespace tobelin {

// Loads the program's library `name` ("tobelin_images": libtobelin_images.so
// through the program's run path, or tobelin_images.dll beside the
// program) and returns the address of its `symbol`. Throws ImageError.
void* load_program_library_symbol(const std::string& name, const char* symbol);

}  // namespace tobelin
