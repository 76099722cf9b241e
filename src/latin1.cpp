#include "latin1.h"

#include <cstdint>
#include <cstring>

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

// Base letters of U+0180..U+024F and U+1E00..U+1EFF ('_': no Latin base letter).
const char kLatinExtendedB[] =
    "bBBb___Cc_DDd____FfG___IKkl__NnOOo__Pp_____tTtTUu_VYyZz______________D__L__N_AaIiOoUuUuUuUuUu_Aa"
    "Aa__GgGgKkOoOo__j_D_Gg__NnAa__OoAaAaEeEeIiIiOoOoRrRrUuUuSsTt__HhNd__ZzAaEeOoOoOoOoYylnt___ACcLTs"
    "z__BU_EeJj_qRrYy";
static_assert(sizeof kLatinExtendedB == 0xD0 + 1, "one base letter per code point");
const char kLatinExtendedAdditional[] =
    "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMmMmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRr"
    "SsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVvWwWwWwWwWwXxXxYyZzZzZzhtwya_____AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
    "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy____Yy";
static_assert(sizeof kLatinExtendedAdditional == 0x100 + 1, "one base letter per code point");

// Decomposed letters that ISO-8859-1 holds composed: a combining mark and
// the base letters it composes with, in the order of their composed forms.
struct Composition {
    uint32_t mark;
    const char* bases;
    const char* composed;
};
const Composition kCompositions[] = {
    {0x0300, "AEIOUaeiou", "\xC0\xC8\xCC\xD2\xD9\xE0\xE8\xEC\xF2\xF9"},
    {0x0301, "AEIOUYaeiouy", "\xC1\xC9\xCD\xD3\xDA\xDD\xE1\xE9\xED\xF3\xFA\xFD"},
    {0x0302, "AEIOUaeiou", "\xC2\xCA\xCE\xD4\xDB\xE2\xEA\xEE\xF4\xFB"},
    {0x0303, "ANOano", "\xC3\xD1\xD5\xE3\xF1\xF5"},
    {0x0308, "AEIOUaeiouy", "\xC4\xCB\xCF\xD6\xDC\xE4\xEB\xEF\xF6\xFC\xFF"},
    {0x030A, "Aa", "\xC5\xE5"},
    {0x0327, "Cc", "\xC7\xE7"},
};

bool is_combining_mark(uint32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
           (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F);
}

// The mark joined to the letter at the end of out, when ISO-8859-1 has the
// composed letter; any other mark is left off, so the base letter stays.
void compose(std::string& out, uint32_t mark) {
    if (out.empty()) return;
    for (const Composition& c : kCompositions) {
        if (c.mark != mark) continue;
        const char* at = std::strchr(c.bases, out.back());
        if (at && out.back() != '\0') out.back() = c.composed[at - c.bases];
        return;
    }
}

std::string base_letter(char b) { return b == '_' ? std::string() : std::string(1, b); }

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
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015:
        return "-";
    // Signs that stand for words are kept as words or as their Latin-1 sign.
    case 0x2212: return " minus ";
    case 0x2030: return " Promille ";
    case 0x03BC: return "\xB5";
    case 0x2103: return "\xB0" "C";
    case 0x2109: return "\xB0" "F";
    case 0x2044: case 0x2215: return "/";
    case 0x2153: return " ein Drittel ";
    case 0x2154: return " zwei Drittel ";
    case 0x215B: return " ein Achtel ";
    case 0x2026: return "...";
    // Blanks around it so that "5\u20AC" and "\u20AC5" both end the number or the word.
    case 0x20AC: return " EUR ";
    case 0x2002: case 0x2003: case 0x2004: case 0x2005: case 0x2006: case 0x2007: case 0x2008:
    case 0x2009: case 0x200A: case 0x202F: case 0x205F: case 0x3000:
        return " ";
    default: break;
    }
    if (cp >= 0x0100 && cp <= 0x017F) return std::string(1, kLatinExtendedA[cp - 0x0100]);
    if (cp >= 0x0180 && cp <= 0x024F) return base_letter(kLatinExtendedB[cp - 0x0180]);
    if (cp >= 0x1E00 && cp <= 0x1EFF) return base_letter(kLatinExtendedAdditional[cp - 0x1E00]);
    return std::string();
}

}  // namespace

namespace {

// The decoded text of valid UTF-8 appended to out.
void convert_utf8(const std::string& text, size_t end, std::string& out) {
    for (size_t i = 0; i < end;) {
        uint32_t cp = 0;
        // Text that changed since it was found valid: its bytes as they are.
        if (!decode(text, i, cp)) {
            out += text[i++];
            continue;
        }
        if (is_combining_mark(cp))
            compose(out, cp);
        else if (cp <= 0xFF)
            out += static_cast<char>(cp);
        else
            out += stand_in(cp);
    }
}

// The length of text without a sequence its end cuts short.
size_t complete_length(const std::string& text) {
    const size_t n = text.size();
    for (size_t back = 1; back <= 4 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(text[n - back]);
        if ((b & 0xC0) == 0x80) continue;
        const size_t needed = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        return needed > back ? n - back : n;
    }
    return n;
}

}  // namespace

std::string to_latin1(const std::string& text) {
    if (!is_utf8_beyond_ascii(text)) return text;
    std::string out;
    out.reserve(text.size());
    convert_utf8(text, text.size(), out);
    return out;
}

void Utf8Scan::feed(const char* data, size_t length) {
    if (!valid) return;
    carry.append(data, length);
    const size_t end = complete_length(carry);
    for (size_t i = 0; i < end;) {
        if (static_cast<unsigned char>(carry[i]) >= 0x80) beyond = true;
        uint32_t cp;
        if (!decode(carry, i, cp)) {
            valid = false;
            return;
        }
    }
    carry.erase(0, end);
}

bool Utf8Scan::utf8_beyond_ascii() { return valid && carry.empty() && beyond; }

void Latin1Converter::feed(const char* data, size_t length, std::string& out) {
    carry.append(data, length);
    const size_t end = complete_length(carry);
    convert_utf8(carry, end, out);
    carry.erase(0, end);
}

void Latin1Converter::finish(std::string& out) {
    // After a scan that found the whole text valid nothing is left here.
    convert_utf8(carry, carry.size(), out);
    carry.clear();
}

void make_latin1(std::string& text) {
    if (is_utf8_beyond_ascii(text)) text = to_latin1(text);
}

std::string latin1_to_utf8(const std::string& text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii || is_utf8_beyond_ascii(text)) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}
