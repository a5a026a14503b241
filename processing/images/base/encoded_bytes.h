// An encoded output, as every encoder of the image library gives it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tobelin {

// Encoded output in the pieces, up to a mebibyte each, that the encoder
// wrote: one string grown to hold it would need room for it twice while it
// grows.
struct EncodedBytes {
    std::vector<std::string> pieces;
    // The output's share of the image memory budget, given back when the
    // bytes go: other jobs wait while they are held.
    std::shared_ptr<void> reservation;

    size_t size() const
    {
        size_t total = 0;
        for (const std::string& piece : pieces)
            total += piece.size();
        return total;
    }
    std::string joined() const
    {
        std::string all;
        for (const std::string& piece : pieces)
            all += piece;
        return all;
    }
};

}  // namespace tobelin
