// Byte builders for the inventory's binary files, so tests can make
// small and damaged fixtures of them.
#pragma once

#include <cstdint>
#include <string>

// Two bytes, low byte first; only the low 16 bits of v are kept, so a negative sample such as
// -2000 is written as its 16-bit two's complement.
inline std::string le16(int v) {
    std::string s(2, '\0');
    s[0] = static_cast<char>(v & 0xFF);
    s[1] = static_cast<char>((v >> 8) & 0xFF);
    return s;
}

// Four bytes, least significant first; bits above 32 are dropped.
inline std::string le32(int64_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// An 8-byte record: the 32-bit position, then the 16-bit type and amplitude.
inline std::string pm_record(int position, int type, int amplitude) {
    return le32(position) + le16(type) + le16(amplitude);
}

// A 14-byte record: the 32-bit position, then the name cut or zero-padded to exactly 10 bytes.
inline std::string mrk_record(int position, const std::string& name) {
    std::string field = name;
    field.resize(10, '\0');
    return le32(position) + field;
}

// 14 bytes: the fixed fields 7, 9 and 11, a zero byte, the format byte, then the 16-bit rate.
inline std::string index_header(int rate, int format = 1) {
    return le32(7) + le32(9) + le16(11) + std::string(1, '\0') + std::string(1, static_cast<char>(format)) +
           le16(rate);
}

// A 31-byte record: the name in 10 bytes, the kind byte, then four 32-bit and two 16-bit fields.
inline std::string index_record(const std::string& name, char kind, int signal_offset, int signal_length,
                                int pm_offset, int pm_count, int mrk_offset, int mrk_count) {
    std::string field = name;
    field.resize(10, '\0');
    return field + std::string(1, kind) + le32(signal_offset) + le32(signal_length) + le32(pm_offset) +
           le16(pm_count) + le32(mrk_offset) + le16(mrk_count);
}
