/*
 * Hands out numbered pieces to several threads through one atomic counter, so that each number is
 * taken once and each thread writes only to its own pieces' outcomes, without a lock. A piece that
 * ends without a result stops further ones from being taken. The outcomes are read only after
 * every thread is done.
 */
#include "processing/images/animation/side_by_side.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <thread>

#include <vips/vips.h>

namespace tobelin {
namespace {

struct Outcome {
    std::optional<std::string> result;
    std::exception_ptr failure;
};

void run_one(int piece, const RunPiece& run_piece, std::atomic<bool>& given_up, Outcome& outcome)
{
    try {
        outcome.result = run_piece(piece, given_up);
    } catch (const PieceStopped&) {
        // The piece that gave up has said so.
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    if (!outcome.result)
        given_up = true;
}

}  // namespace

std::optional<std::vector<std::string>> run_side_by_side(int pieces, int threads, const RunPiece& run_piece,
                                                         const OfferWork& offer, int at_once)
{
    at_once = std::max(at_once, threads);
    std::atomic<bool> given_up = false;
    std::atomic<int> next_piece = 0;
    std::atomic<int> working = 0;
    std::vector<Outcome> outcomes(static_cast<size_t>(pieces));
    const std::function<void()> take_pieces = [&] {
        // A thread that arrives when `at_once` are already at work leaves without taking a piece.
        if (++working <= at_once)
            for (int piece = next_piece++; piece < pieces && !given_up; piece = next_piece++)
                run_one(piece, run_piece, given_up, outcomes[static_cast<size_t>(piece)]);
        --working;
    };
    std::vector<std::thread> helpers;
    // The calling thread is one of the workers: 4 threads for 3 pieces start 2 helpers.
    for (int i = 1; i < std::min(threads, pieces); ++i)
        helpers.emplace_back([&] {
            take_pieces();
            vips_thread_shutdown();
        });
    // Withdrawn once this thread finds no piece left, waiting for the
    // threads that took it up.
    std::shared_ptr<void> offered = offer ? offer(take_pieces) : nullptr;
    take_pieces();
    offered.reset();
    for (std::thread& thread : helpers)
        thread.join();

    // Failures are looked for first: a failed piece has no result either, and the loop below would
    // report it as merely given up.
    for (const Outcome& outcome : outcomes)
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
    std::vector<std::string> results;
    for (Outcome& outcome : outcomes) {
        if (!outcome.result)
            return std::nullopt;
        results.push_back(std::move(*outcome.result));
    }
    return results;
}

}  // namespace tobelin
