// The byte substitution under which the lexicons and the letter-to-sound
// rules are stored. The table is its own inverse, so one table encodes and
// decodes; NUL, LF, CR and 0xFF are stored as they are.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace byte_table_detail {

constexpr bool exempt(int c) { return c == 0x00 || c == 0x0A || c == 0x0D || c == 0xFF; }

// The 252 substituted bytes in ascending order, paired first with last,
// second with second-to-last, and so on: an involution without fixed points.
constexpr std::array<unsigned char, 256> make_table() {
    std::array<unsigned char, 256> table{};
    std::array<unsigned char, 256> order{};
    int n = 0;
    for (int c = 0; c < 256; ++c) {
        table[c] = static_cast<unsigned char>(c);
        if (!exempt(c)) order[n++] = static_cast<unsigned char>(c);
    }
    for (int i = 0; i < n; ++i) table[order[i]] = order[n - 1 - i];
    return table;
}

}  // namespace byte_table_detail

inline constexpr std::array<unsigned char, 256> lexicon_byte_table = byte_table_detail::make_table();

inline unsigned char lexicon_byte(unsigned char c) { return lexicon_byte_table[c]; }

// The letter-to-sound rules are stored under the same substitution.
inline constexpr const std::array<unsigned char, 256>& rule_file_byte_table = lexicon_byte_table;

// Substitutes every byte of the buffer in place (encodes and decodes alike).
void lexicon_substitute(char* data, size_t length);
void lexicon_substitute(std::string& data);
