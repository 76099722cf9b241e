// Reading the preprocessor's line-oriented data files.
#pragma once

#include <cstdio>
#include <string>

// The next line with its LF (none on a last line without one); false at the
// end of the stream. Lines of any length are read whole.
bool read_text_line(FILE* stream, std::string& line);

// Removes the final LF and a CR before it, so files with CR LF line ends
// read like the others.
void strip_line_end(std::string& line);
