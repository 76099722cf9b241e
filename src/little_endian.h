// Readers of the little-endian integers the voice files are written in,
// whatever the byte order of the machine.
#pragma once

#include <cstdint>

inline int32_t le32(const unsigned char* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

inline int16_t le16(const unsigned char* b) { return static_cast<int16_t>(b[0] | b[1] << 8); }
