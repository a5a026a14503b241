/*
 * Loads a DLL from the folder of the running program by its full path and looks up one symbol in
 * it.
 */
#include "processing/program_library.h"

#include <windows.h>

#include "processing/files/windows_text.h"
#include "processing/image_library.h"

namespace tobelin {

void* load_program_library_symbol(const std::string& name, const char* symbol)
{
    // From the program's own folder, whose DLLs (libvips) it finds beside it.
    std::wstring folder = program_file();
    // Keeps the last separator, so the file name can be appended directly.
    folder.resize(folder.find_last_of(L"\\/") + 1);
    const std::wstring path = folder + wide_of(name) + L".dll";
    // With this flag and a full path, Windows looks for the DLL's own dependencies in the DLL's
    // folder.
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        throw ImageError("Cannot load the image library '" + utf8_of_wide(path) +
                         "': " + windows_error_text(GetLastError()));
    void* address = reinterpret_cast<void*>(GetProcAddress(library, symbol));
    if (!address)
        throw ImageError("Not the image library: " + windows_error_text(GetLastError()));
    // The module is not freed, so the address stays valid.
    return address;
}

}  // namespace tobelin
