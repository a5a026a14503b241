// Runs the pieces of one job side by side on `threads` threads, the
// calling one among them: each takes the next piece not yet taken, in
// order, so that a thread whose pieces go fast takes more of them. All are
// joined before this returns.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tobelin {

// Thrown by a piece that stops because another gave up.
class PieceStopped : public std::exception {
public:
    const char* what() const noexcept override { return "another piece gave up"; }
};

// A piece gives up by returning nothing; `given_up` then turns true for
// the others, which may stop early by throwing PieceStopped.
using RunPiece = std::function<std::optional<std::string>(int piece, const std::atomic<bool>& given_up)>;

// The pieces' results, in order; nothing when some piece gave up and none
// failed. When pieces fail, the first failure in order is rethrown.
std::optional<std::vector<std::string>> run_side_by_side(int pieces, int threads, const RunPiece& run_piece);

}  // namespace tobelin
