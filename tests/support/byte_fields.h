// Readers of the little- and big-endian number fields of binary output
// (audio headers and samples).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The n-byte little-endian number at `off`.
inline uint32_t at_le(const std::string& s, size_t off, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[off + static_cast<size_t>(i)]);
    return v;
}

inline uint32_t at_be32(const std::string& s, size_t off) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[off + static_cast<size_t>(i)]);
    return v;
}

// The 16-bit little-endian samples from byte `from` on.
inline std::vector<int16_t> samples_of(const std::string& bytes, size_t from) {
    std::vector<int16_t> s;
    for (size_t i = from; i + 1 < bytes.size(); i += 2) s.push_back(static_cast<int16_t>(at_le(bytes, i, 2)));
    return s;
}
