// Fuzzes the drop text's split and the naming of what it yields: no path
// comes out empty, an automatic name never holds a separator, and the drop
// text made from the paths splits back into them.
#include <cstdint>
#include <string>

#include "app/drop_text.h"
#include "processing/entry_plan.h"
#include "processing/output_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> paths = tobelin::parse_dnd_paths(text);
    bool carried = true;
    for (const std::string& path : paths) {
        if (path.empty())
            __builtin_trap();
        for (bool webp : {false, true}) {
            int count = 1;
            const tobelin::EntryPlan plan = tobelin::plan_entry(path, {std::nullopt, 90, webp});
            const std::string name = tobelin::output_file_name(path, plan.target_ext, "", count);
            if (name.find('/') != std::string::npos || count != 1)
                __builtin_trap();
        }
        // A closing brace or a line feed may cut a path: the split's own loss.
        carried = carried && path.find('}') == std::string::npos && path.find('\n') == std::string::npos;
    }
    if (carried && tobelin::parse_dnd_paths(tobelin::drop_text_of(paths)) != paths)
        __builtin_trap();
    return 0;
}
