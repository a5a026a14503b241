// The benchmarks' file arguments: each names a file, or, as @LIST, the
// files named in LIST, one a line (a Windows command line holds at most
// 32767 characters, too few for a thousand paths).
#pragma once

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> listed_files(const std::vector<std::string>& arguments)
{
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        if (!argument.starts_with("@")) {
            files.push_back(argument);
            continue;
        }
        std::ifstream list(argument.substr(1));
        for (std::string line; std::getline(list, line);)
            if (!line.empty())
                files.push_back(line);
    }
    return files;
}
