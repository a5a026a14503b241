// Runs the pieces of one job side by side on `threads` threads, the
// calling one among them, and on threads that take up the work that
// `offer` hands out (an empty `offer` hands out nothing), at most
// `at_once` threads in all: each takes the next piece not yet taken, in
// order, so that a thread whose pieces go fast takes more of them. All are
// done before this returns.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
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
using OfferWork = std::function<std::shared_ptr<void>(std::function<void()> work)>;

std::optional<std::vector<std::string>> run_side_by_side(int pieces, int threads, const RunPiece& run_piece,
                                                         const OfferWork& offer = {}, int at_once = 0);

}  // namespace tobelin
