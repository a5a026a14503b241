/*
 * Runs a command under three settings of GLIBC_TUNABLES and compares its whole output: the
 * tunables on the first line, then one argument per line, so a split or altered argument shows at
 * once.
 */
#include <gtest/gtest.h>
#include <string>

#include "tests/test_support.h"

namespace {

TEST(MallocTuning, RestartAddsTheTunableAndKeepsArgumentsAndOtherTunables)
{
    struct Case {
        std::string env, tunables;
    } cases[] = {
        {"env -u GLIBC_TUNABLES", "glibc.malloc.hugetlb=1"},
        {"env GLIBC_TUNABLES=glibc.malloc.check=0", "glibc.malloc.check=0:glibc.malloc.hugetlb=1"},
        // The user's own choice stands.
        {"env GLIBC_TUNABLES=glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tobelin::test::output_of(c.env + " " SHOW_RESTART " 'a b' 'ü'"),
                  c.tunables + "\na b\nü\n")
            << c.env;
}

}  // namespace
