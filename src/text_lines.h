// Text helpers shared by the readers of the engine's text and data files:
// line reading, prefix tests and the blank set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdio.h>
#include <string>
#include <string_view>

// The next line with its LF (none on a last line without one); false at the
// end of the stream. ends_after(c, size) may end it early, after c, the
// size-th character.
template <typename EndsAfter>
bool read_text_line(FILE* stream, std::string& line, EndsAfter ends_after) {
    line.clear();
    // Gathered in a block and added to the line a block at a time.
    char block[256];
    size_t used = 0;
    int c;
    // One lock for the line instead of one per character.
    flockfile(stream);
    while ((c = getc_unlocked(stream)) != EOF) {
        block[used++] = static_cast<char>(c);
        if (c == '\n' || ends_after(static_cast<char>(c), line.size() + used)) break;
        if (used == sizeof block) {
            line.append(block, used);
            used = 0;
        }
    }
    line.append(block, used);
    funlockfile(stream);
    return !line.empty();
}

// The same, and lines of any length are read whole.
inline bool read_text_line(FILE* stream, std::string& line) {
    return read_text_line(stream, line, [](char, size_t) { return false; });
}

// The same, and too_long set when the line without its LF is longer than
// limit; such a line is still read to its end.
bool read_text_line(FILE* stream, std::string& line, size_t limit, bool& too_long);

// Removes the final LF and a CR before it, so files with CR LF line ends
// read like the others.
void strip_line_end(std::string& line);

// Asked of every entry in the sentence walks: with a literal prefix the
// compiler compares in place, without a library call.
inline bool starts_with(const std::string& text, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return text.size() >= length && std::memcmp(text.data(), prefix, length) == 0;
}

// Equality of names and labels a few characters long, compared in place:
// a library call costs more than the few characters.
inline bool same_short_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The blank set of the input text and of the data files: space, tab, the
// line ends and NUL (the end of a text counts as blank).
inline bool is_blank_char(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; }

// Whether any byte of the text is beyond ASCII, tested eight at a time:
// text without one is no UTF-8 to convert, and most lines are passed over
// at this pace instead of being decoded.
inline bool beyond_ascii(const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    uint64_t any = 0;
    for (; left >= 8; p += 8, left -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        any |= word;
    }
    for (; left > 0; ++p, --left) any |= static_cast<unsigned char>(*p);
    return (any & 0x8080808080808080ULL) != 0;
}
