// Writing one entry the way the run does, for the tests of the writer and
// of the rewrites it makes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "processing/entry_plan.h"
#include "processing/file_writer.h"

namespace tobelin::test {

// Writes the way the run does, through the entry's plan, into `out` under
// `name`. The plan's extension comes from the source's name, as in a run,
// and must be the one the case expects: a case that wants content and
// extension to disagree names its source accordingly.
struct Writer {
    std::string out;
    void operator()(const std::string& src, const std::string& name, std::string_view target_ext,
                    std::optional<int> width = std::nullopt, int quality = 90, bool webp = false) const
    {
        const EntryPlan plan = plan_entry(src, {width, quality, webp});
        ASSERT_EQ(plan.target_ext, target_ext) << src;
        process_entry(plan, destination_path(out, name));
    }
};

}  // namespace tobelin::test
