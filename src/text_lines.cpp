#include "text_lines.h"

#include <stdio.h>

bool read_text_line(FILE* stream, std::string& line) {
    line.clear();
    int c;
    // One lock for the line instead of one per character.
    flockfile(stream);
    while ((c = getc_unlocked(stream)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    funlockfile(stream);
    return !line.empty();
}

bool read_text_line(FILE* stream, std::string& line, size_t limit, bool& too_long) {
    const bool got = read_text_line(stream, line);
    too_long = got && line.size() > limit + (line.back() == '\n' ? 1 : 0);
    return got;
}

void strip_line_end(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
}
