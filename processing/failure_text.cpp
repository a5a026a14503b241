/*
 * Rethrows the current exception to sort it by type, then flattens its message to one line:
 * "a\nb\n" becomes "a; b".
 */
#include "processing/failure_text.h"

#include <exception>
#include <new>

namespace tobelin {
namespace {

std::string one_line(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "; ");
    return text.empty() ? "unknown error" : text;
}

}  // namespace

// Call it only inside a catch handler; with no exception in flight, the bare throw ends the
// program.
std::string describe_current_exception()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return one_line(e.what());
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace tobelin
