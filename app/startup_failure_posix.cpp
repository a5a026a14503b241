/*
 * Writes one line with the program's name to standard error.
 */
#include "app/startup_failure.h"

#include <cstdio>

namespace tobelin {

void report_startup_failure(const std::string& sentence)
{
    std::fprintf(stderr, "tobelin: %s\n", sentence.c_str());
}

}  // namespace tobelin
