#include "latin1.h"

#include <cstdint>

namespace {

// Decodes one UTF-8 sequence at text[i]; advances i. Returns false for an
// invalid, overlong or truncated sequence, a surrogate or a value beyond U+10FFFF.
bool decode(const std::string& text, size_t& i, uint32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b = byte(i);
    int extra;
    uint32_t min;
    if (b < 0x80) {
        cp = b;
        ++i;
        return true;
    } else if ((b & 0xE0) == 0xC0) {
        extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
    return true;
}

bool is_utf8_beyond_ascii(const std::string& text) {
    bool beyond = false;
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) beyond = true;
        uint32_t cp;
        if (!decode(text, i, cp)) return false;
    }
    return beyond;
}

// Base letters of U+0100..U+017F; the ligatures U+0132/3 and U+0152/3 are
// handled apart.
const char kLatinExtendedA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSs"
    "TtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(sizeof kLatinExtendedA == 0x80 + 1, "one base letter per code point");

// The stand-in for a character beyond ISO-8859-1 (empty: dropped).
std::string stand_in(uint32_t cp) {
    switch (cp) {
    case 0x0132: return "IJ";
    case 0x0133: return "ij";
    case 0x0152: return "OE";
    case 0x0153: return "oe";
    case 0x0218: return "S";
    case 0x0219: return "s";
    case 0x021A: return "T";
    case 0x021B: return "t";
    case 0x1E9E: return "\xDF";
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x2039: case 0x203A:
        return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033:
        return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
        return "-";
    case 0x2026: return "...";
    // Blanks around it so that "5\u20AC" and "\u20AC5" both end the number or the word.
    case 0x20AC: return " EUR ";
    case 0x2002: case 0x2003: case 0x2004: case 0x2005: case 0x2006: case 0x2007: case 0x2008:
    case 0x2009: case 0x200A: case 0x202F: case 0x205F: case 0x3000:
        return " ";
    default: break;
    }
    if (cp >= 0x0100 && cp <= 0x017F) return std::string(1, kLatinExtendedA[cp - 0x0100]);
    return std::string();
}

}  // namespace

std::string to_latin1(const std::string& text) {
    if (!is_utf8_beyond_ascii(text)) return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        decode(text, i, cp);
        if (cp <= 0xFF)
            out += static_cast<char>(cp);
        else
            out += stand_in(cp);
    }
    return out;
}

void make_latin1(std::string& text) {
    if (is_utf8_beyond_ascii(text)) text = to_latin1(text);
}
