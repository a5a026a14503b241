// The one error of the image library: a picture that cannot be rewritten,
// in words that the line of its failure shows.
#pragma once

#include <stdexcept>

namespace tobelin {

class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tobelin
