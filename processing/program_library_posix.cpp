#include "processing/program_library.h"

#include <dlfcn.h>

#include "processing/image_library.h"

namespace tobelin {

void* load_program_library_symbol(const std::string& name, const char* symbol)
{
    // Found through the program's run path: beside the build's programs,
    // or in the installed tree's private folder.
    void* library = dlopen(("lib" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw ImageError(std::string("Cannot load the image library: ") + dlerror());
    void* address = dlsym(library, symbol);
    if (!address)
        throw ImageError(std::string("Not the image library: ") + dlerror());
    return address;
}

}  // namespace tobelin
