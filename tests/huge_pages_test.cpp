#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// Runs the helper under `env` (a shell prefix of fixed test text) with two
// arguments and returns what it printed.
std::string run_helper(const std::string& env)
{
    std::string command = env + " " SHOW_RESTART " 'a b' 'ü'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    EXPECT_TRUE(pipe && pclose(pipe) == 0) << command;
    return output;
}

TEST(HugePages, RestartAddsTheTunableAndKeepsArgumentsAndOtherTunables)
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
        EXPECT_EQ(run_helper(c.env), c.tunables + "\na b\nü\n") << c.env;
}

}  // namespace
