/*
 * Classifies and case-folds single ISO-8859-1 bytes of German text, and copies or reverses C
 * strings. LetterTable turns the four letter-set strings, once on first use, into one bit mask per
 * byte value (1 lower, 2 upper, 4 consonant, 8 vowel), so each is_* test is one index; a byte may
 * carry several bits.
 */
#include "letters.h"

#include <cstring>

const char* const lower_letters =
    "abcdefghijklmnopqrstuvwxyz\xE4\xF6\xFC\xDF\xE1\xE0\xE2\xEC\xED\xEE\xF2\xF3\xF4\xFA\xF9\xFB\xE9\xE8\xEA\xF1\xD1";
const char* const upper_letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC4\xD6\xDC";
const char* const consonant_letters = "BCDFGHJKLMNPQRSTVWXZbcdfghjklmnpqrstvwxz\xDF\xF1\xD1";
const char* const vowel_letters =
    "AEIOUY\xC4\xD6\xDC"
    "aeiouy\xE4\xF6\xFC\xE1\xE0\xE2\xED\xEC\xEE\xFA\xF9\xFB\xF3\xF2\xF4\xE9\xE8\xEA";

namespace {

struct LetterTable {
    unsigned char bits[256] = {};
    LetterTable() {
        mark(lower_letters, 1);
        mark(upper_letters, 2);
        mark(consonant_letters, 4);
        mark(vowel_letters, 8);
    }
    void mark(const char* s, unsigned char bit) {
        for (; *s; ++s) bits[static_cast<unsigned char>(*s)] |= bit;
    }
};

const LetterTable& letter_table() {
    // Built on the first call; a function-local static is initialized only once, even with several
    // threads.
    static const LetterTable t;
    return t;
}

}  // namespace

bool is_lower_letter(unsigned char c) { return letter_table().bits[c] & 1; }
bool is_upper_letter(unsigned char c) { return letter_table().bits[c] & 2; }
bool is_consonant_letter(unsigned char c) { return letter_table().bits[c] & 4; }
bool is_vowel_letter(unsigned char c) { return letter_table().bits[c] & 8; }

namespace {

void lower_in_place(std::string& word) {
    for (char& c : word) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Adding 32 maps A-Z and the capitals 0xC0-0xDE to the byte 32 above (0x41 to 0x61, 0xC4
        // to 0xE4); 0xD7, the sign, is skipped.
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) c = static_cast<char>(u + 32);
    }
}

}  // namespace

std::string lower_case(std::string word) {
    lower_in_place(word);
    return word;
}

void assign_lower_case(std::string& out, const std::string& word) {
    out.assign(word);
    lower_in_place(out);
}

// Most accented lower-case bytes become a plain capital, but 0xE4, 0xF6 and 0xFC keep their own
// capitals; 0xDF gives 'S', 0xF1 and 0xD1 give 'N', other bytes pass unchanged.
unsigned char to_upper_char(unsigned char c) {
    if (c == '_') return ' ';
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    switch (c) {
    case 0xE0: case 0xE1: case 0xE2: return 'A';
    case 0xE4: return 0xC4;
    case 0xE8: case 0xE9: case 0xEA: return 'E';
    case 0xEC: case 0xED: case 0xEE: return 'I';
    case 0xF1: case 0xD1: return 'N';
    case 0xF2: case 0xF3: case 0xF4: return 'O';
    case 0xF6: return 0xD6;
    case 0xF9: case 0xFA: case 0xFB: return 'U';
    case 0xFC: return 0xDC;
    case 0xDF: return 'S';
    default: return c;
    }
}

// Also folds the three kept capitals, so each byte changed ends in A-Z or a blank.
unsigned char to_upper_plain(unsigned char c) {
    c = to_upper_char(c);
    switch (c) {
    case 0xC4: return 'A';
    case 0xD6: return 'O';
    case 0xDC: return 'U';
    default: return c;
    }
}

// Each listed byte lies 0x20 above its capital, so 0xE9 becomes 0xC9; the accent stays.
unsigned char to_upper_accented(unsigned char c) {
    if (c == '_') return ' ';
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    if (c == 0xDF) return 'S';
    if ((c >= 0xE0 && c <= 0xE2) || c == 0xE4 || (c >= 0xE8 && c <= 0xEA) || c == 0xF1 ||
        (c >= 0xF2 && c <= 0xF4) || c == 0xF6 || (c >= 0xF9 && c <= 0xFC))
        return static_cast<unsigned char>(c - 0x20);
    return c;
}

// Case is kept; 0xDF becomes a single 's'.
unsigned char strip_accent(unsigned char c) {
    if (c == '_') return ' ';
    switch (c) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC4: return 'A';
    case 0xC8: case 0xC9: case 0xCA: return 'E';
    case 0xCC: case 0xCD: case 0xCE: return 'I';
    case 0xD1: return 'N';
    case 0xD2: case 0xD3: case 0xD4: case 0xD6: return 'O';
    case 0xD9: case 0xDA: case 0xDB: case 0xDC: return 'U';
    case 0xDF: return 's';
    case 0xE0: case 0xE1: case 0xE2: case 0xE4: return 'a';
    case 0xE8: case 0xE9: case 0xEA: return 'e';
    case 0xEC: case 0xED: case 0xEE: return 'i';
    case 0xF1: return 'n';
    case 0xF2: case 0xF3: case 0xF4: case 0xF6: return 'o';
    case 0xF9: case 0xFA: case 0xFB: case 0xFC: return 'u';
    default: return c;
    }
}

char* reverse_in_place(char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    // For an empty or one-character string i < j fails at once, so nothing is swapped.
    for (size_t i = 0, j = n ? n - 1 : 0; i < j; ++i, --j) {
        char t = text[i];
        text[i] = text[j];
        text[j] = t;
    }
    return text;
}

char* dup_string(const char* text) {
    // A null text gives a fresh empty string, so a copy is always returned.
    if (!text) text = "";
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

char* dup_string2(const char* text) { return dup_string(text); }
