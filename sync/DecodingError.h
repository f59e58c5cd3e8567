#pragma once

#include <stdexcept>

namespace tarnwell {

// JSON from the service or from a cache file that could not be read as the value it should hold.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tarnwell
