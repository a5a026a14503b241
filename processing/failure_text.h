// Failures become one line of text, for the console line and the error box.
#pragma once

#include <string>

namespace tobelin {

// A one-line description of the exception in flight.
std::string describe_current_exception();

}  // namespace tobelin
