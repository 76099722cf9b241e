// Conversion of incoming text to the engine's ISO-8859-1.
#pragma once

#include <string>

// Text that is valid UTF-8 and not plain ASCII is converted to ISO-8859-1;
// decomposed letters (a base letter and combining marks) are composed first,
// characters beyond it become their usual stand-in (typographic quotes and
// dashes, the euro sign as "EUR", the minus sign as "minus", letters of the
// Latin extensions and marks ISO-8859-1 cannot compose as their base letter)
// or are dropped. Any other text (ISO-8859-1) is returned unchanged.
std::string to_latin1(const std::string& text);
// The same in place: ISO-8859-1 text is not copied.
void make_latin1(std::string& text);

// Text for a UTF-8 terminal: valid UTF-8 stays as it is, any other text is
// taken as ISO-8859-1 and encoded.
std::string latin1_to_utf8(const std::string& text);

// The same for text read in blocks, for an input too long to hold whole:
// feed every block to a Utf8Scan, and when its verdict is UTF-8, read the
// text again through a Latin1Converter. Sequences split between blocks are
// kept for the next one.
class Utf8Scan {
public:
    void feed(const char* data, size_t length);
    // After the last block: what is_utf8_beyond_ascii says of the whole.
    bool utf8_beyond_ascii();

private:
    std::string carry;
    bool valid = true, beyond = false;
};

class Latin1Converter {
public:
    // Appends the block's text to out; a combining mark at the start of a
    // block composes with the last character of out.
    void feed(const char* data, size_t length, std::string& out);
    void finish(std::string& out);

private:
    std::string carry;
};
