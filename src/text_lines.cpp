/*
 * Adds a length check to the whole-line reader, and strips LF or CR LF line ends.
 */
#include "text_lines.h"

bool read_text_line(FILE* stream, std::string& line, size_t limit, bool& too_long) {
    const bool got = read_text_line(stream, line);
    // A true result means the line is not empty, so back() exists; a final LF does not count
    // against the limit.
    too_long = got && line.size() > limit + (line.back() == '\n' ? 1 : 0);
    return got;
}

void strip_line_end(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
}
