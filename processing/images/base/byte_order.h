#pragma once

#include <cstdint>
#include <string_view>

namespace tobelin {

// The unsigned number that up to 4 bytes hold, least significant first.
inline uint32_t little_endian(std::string_view bytes)
{
    uint32_t value = 0;
    for (size_t i = bytes.size(); i-- > 0;)
        value = value << 8 | static_cast<uint8_t>(bytes[i]);
    return value;
}

// The same, most significant first.
inline uint32_t big_endian(std::string_view bytes)
{
    uint32_t value = 0;
    for (char byte : bytes)
        value = value << 8 | static_cast<uint8_t>(byte);
    return value;
}

}  // namespace tobelin
