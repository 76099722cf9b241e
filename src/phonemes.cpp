/*
 * Holds the fixed table of phoneme records and a second table of place and tenseness, both indexed
 * by the same codes, and builds two indexes from them. The first index is a scan order, built on
 * first use, that groups the symbols of two or more characters by their first byte, longest first,
 * with a one-character fallback. find_phoneme uses it for exact lookups and scan_phoneme uses it
 * to take the longest symbol at the front of a text. The second index, symbol_starts, is computed
 * at compile time and holds, for each first byte, the classes of every symbol that starts with it.
 * find_mbrola_phoneme is a plain linear search by MBROLA name, so the code order of the tables
 * matters to all four lookups.
 */
#include "phonemes.h"

#include <algorithm>
#include <array>
#include <cstring>

// Codes are fixed: the lexicon, the rules and the closures (code + 9) rely on
// the order.
constexpr Phoneme phoneme_symbols[PHONEME_COUNT] = {
    // symbol, plain, MBROLA, {vowel, round, open, voiced, front/back, height, length, consonant type}, bridges,
    // syllable class
    {"p", "p", "p", {0, 0, 0, 0, 0, 0, 0, 3}, 0, 0, SyllableClass::plosive},
    {"b", "b", "b", {0, 0, 0, 1, 0, 0, 0, 3}, 0, 0, SyllableClass::plosive},
    {"b0", "b", "b", {0, 0, 0, 1, 0, 0, 0, 3}, 0, 0, SyllableClass::plosive},
    {"t", "t", "t", {0, 0, 0, 0, 0, 0, 0, 3}, 0, 0, SyllableClass::plosive},
    {"d", "d", "d", {0, 0, 0, 1, 0, 0, 0, 3}, 'a', 0, SyllableClass::plosive},
    {"d0", "d", "d", {0, 0, 0, 1, 0, 0, 0, 3}, 'a', 0, SyllableClass::plosive},
    {"k", "k", "k", {0, 0, 0, 0, 0, 0, 0, 3}, 0, 0, SyllableClass::plosive},
    {"g", "g", "g", {0, 0, 0, 1, 0, 0, 0, 3}, 'a', 0, SyllableClass::plosive},
    {"g0", "g", "g", {0, 0, 0, 1, 0, 0, 0, 3}, 'a', 0, SyllableClass::plosive},
    {"_p", "p", "_p", {0, 0, 0, 0, 0, 0, 0, 4}, 0, 0},
    {"_b", "b", "_b", {0, 0, 0, 0, 0, 0, 0, 4}, 0, 0},
    {"_b0", "b", "_b0", {0, 0, 0, 0, 0, 0, 0, 4}, 0, 0},
    {"_t", "t", "_t", {0, 0, 0, 0, 0, 0, 0, 4}, 0, 0},
    {"_d", "d", "_d", {0, 0, 0, 0, 0, 0, 0, 4}, 0, 0},
    {"_d0", "d", "_d0", {0, 0, 0, 0, 0, 0, 0, 4}, 0, 0},
    {"_k", "k", "_k", {0, 0, 0, 0, 0, 0, 0, 4}, 0, 0},
    {"_g", "g", "_g", {0, 0, 0, 0, 0, 0, 0, 4}, 0, 0},
    {"_g0", "g", "_g0", {0, 0, 0, 0, 0, 0, 0, 4}, 0, 0},
    {"m", "m", "m", {0, 0, 0, 1, 0, 0, 0, 2}, 0, 0, SyllableClass::sonorant},
    {"n", "n", "n", {0, 0, 0, 1, 0, 0, 0, 2}, 0, 0, SyllableClass::sonorant},
    {"N", "N", "N", {0, 0, 0, 1, 0, 0, 0, 2}, 0, 'a', SyllableClass::sonorant},
    {"R", "r", "R", {0, 0, 0, 1, 0, 0, 0, 2}, 0, 0, SyllableClass::sonorant},
    {"R0", "r", "R", {0, 0, 0, 1, 0, 0, 0, 2}, 0, 0, SyllableClass::sonorant},
    {"l", "l", "l", {0, 0, 0, 1, 0, 0, 0, 2}, 0, 0, SyllableClass::sonorant},
    {"l0", "l", "l", {0, 0, 0, 1, 0, 0, 0, 2}, 0, 0, SyllableClass::sonorant},
    {"6", "6", "6", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 't', SyllableClass::coda_sonorant},
    {"?", "?", "_", {0, 0, 0, 0, 0, 0, 0, 4}, 0, 0, SyllableClass::plosive},
    {"h", "h", "h", {0, 0, 0, 0, 0, 0, 0, 2}, 'a', 0, SyllableClass::fricative},
    {"h0", "h", "h", {0, 0, 0, 0, 0, 0, 0, 2}, 'a', 0, SyllableClass::fricative},
    {"f", "f", "f", {0, 0, 0, 0, 0, 0, 0, 1}, 0, 0, SyllableClass::fricative},
    {"v", "v", "v", {0, 0, 0, 1, 0, 0, 0, 1}, 'a', 0, SyllableClass::fricative},
    {"v0", "v", "v", {0, 0, 0, 1, 0, 0, 0, 1}, 'a', 0, SyllableClass::fricative},
    {"z", "z", "z", {0, 0, 0, 1, 0, 0, 0, 1}, 'a', 0, SyllableClass::fricative},
    {"z0", "z", "z", {0, 0, 0, 1, 0, 0, 0, 1}, 'a', 0, SyllableClass::fricative},
    {"s", "s", "s", {0, 0, 0, 0, 0, 0, 0, 1}, 0, 0, SyllableClass::fricative},
    {"Z", "Z", "Z", {0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, SyllableClass::fricative},
    {"Z0", "Z", "Z", {0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, SyllableClass::fricative},
    {"S", "S", "S", {0, 0, 0, 0, 0, 0, 0, 1}, 0, 0, SyllableClass::fricative},
    {"C", "C", "C", {0, 0, 0, 0, 0, 0, 0, 1}, 0, 0, SyllableClass::fricative},
    {"j", "j", "j", {0, 0, 0, 1, 0, 0, 0, 1}, 'a', 0, SyllableClass::fricative},
    {"j0", "j", "j", {0, 0, 0, 1, 0, 0, 0, 1}, 'a', 0, SyllableClass::fricative},
    {"x", "x", "x", {0, 0, 0, 0, 0, 0, 0, 1}, 0, 0, SyllableClass::fricative},
    {"a", "a", "a", {1, 0, 1, 0, 2, 2, 3, 0}, 0, 0},
    {"I", "I", "I", {1, 0, 3, 0, 1, 1, 3, 0}, 0, 0},
    {"E", "E", "E", {1, 0, 2, 0, 1, 2, 3, 0}, 0, 0},
    {"9", "9", "9", {1, 1, 2, 0, 1, 2, 3, 0}, 't', 0},
    {"U", "U", "U", {1, 1, 3, 0, 3, 1, 3, 0}, 0, 0},
    {"Y", "Y", "Y", {1, 1, 3, 0, 1, 1, 3, 0}, 0, 0},
    {"O", "O", "O", {1, 1, 2, 0, 3, 2, 3, 0}, 't', 0},
    {"a:", "a:", "a:", {1, 0, 1, 0, 2, 2, 2, 0}, 0, 0},
    {"e:", "e:", "e:", {1, 0, 3, 0, 1, 2, 2, 0}, 0, 0},
    {"i:", "i:", "i:", {1, 0, 4, 0, 1, 1, 2, 0}, 0, 0},
    {"o:", "o:", "o:", {1, 1, 3, 0, 3, 2, 2, 0}, 0, 0},
    {"u:", "u:", "u:", {1, 1, 4, 0, 3, 1, 2, 0}, 0, 0},
    {"E:", "E:", "E:", {1, 0, 2, 0, 1, 2, 2, 0}, 0, 0},
    {"y:", "y:", "y:", {1, 1, 4, 0, 1, 1, 2, 0}, 0, 0},
    {"2:", "2:", "2:", {1, 1, 3, 0, 1, 2, 2, 0}, 0, 0},
    {"O:", "O:", "O", {1, 1, 2, 0, 3, 2, 2, 0}, 't', 0},
    {"9:", "9:", "9", {1, 1, 2, 0, 1, 2, 2, 0}, 't', 0},
    {"e", "e", "e:", {1, 0, 3, 0, 1, 2, 3, 0}, 0, 0},
    {"i", "i", "i:", {1, 0, 4, 0, 1, 1, 3, 0}, 0, 0},
    {"o", "o", "o:", {1, 1, 3, 0, 3, 2, 3, 0}, 0, 0},
    {"u", "u", "u:", {1, 1, 4, 0, 3, 1, 3, 0}, 0, 0},
    {"y", "y", "y:", {1, 1, 4, 0, 1, 1, 3, 0}, 0, 0},
    {"2", "2", "2:", {1, 1, 3, 0, 1, 2, 3, 0}, 0, 0},
    {"aI", "aI", "aI", {1, 0, 1, 0, 2, 2, 1, 0}, 0, 0, SyllableClass::diphthong},
    {"aU", "aU", "aU", {1, 0, 1, 0, 2, 2, 1, 0}, 0, 0, SyllableClass::diphthong},
    {"OY", "OY", "OY", {1, 1, 2, 0, 3, 2, 1, 0}, 't', 0, SyllableClass::diphthong},
    {"EI", "EI", "e:", {1, 0, 2, 0, 1, 2, 1, 0}, 0, 0, SyllableClass::diphthong},
    {"a+", "a~", "a^", {1, 0, 1, 0, 2, 2, 1, 0}, 0, 0},
    {"E+", "E~", "E^", {1, 0, 2, 0, 1, 2, 1, 0}, 0, 't'},
    {"O+", "O~", "o^", {1, 1, 2, 0, 3, 2, 1, 0}, 0, 't'},
    {"9+", "9~", "E^", {1, 1, 2, 0, 1, 2, 1, 0}, 0, 't'},
    {"@", "@", "@", {1, 0, 2, 0, 2, 2, 4, 0}, 0, 0},
    {"@:", "@", "@", {1, 0, 2, 0, 2, 2, 4, 0}, 0, 0},
    {"=6", "@r", "6", {1, 0, 2, 0, 2, 2, 4, 0}, 0, 't'},
    {"=l", "@l", "l", {1, 0, 2, 0, 2, 2, 4, 0}, 0, 0},
    {"=n", "@n", "n", {1, 0, 2, 0, 2, 2, 4, 0}, 0, 0},
    {"=m", "@m", "m", {1, 0, 2, 0, 2, 2, 4, 0}, 0, 0},
    {"=N", "@N", "N", {1, 0, 2, 0, 2, 2, 4, 0}, 0, 'a'},
    {"<i", "<i", "i:", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
    {"<u", "<u", "u:", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
    {"<o", "<o", "o:", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
    {"a~", "a~", "a^", {1, 0, 1, 0, 2, 2, 1, 0}, 0, 0},
    {"E~", "E~", "E^", {1, 0, 2, 0, 1, 2, 1, 0}, 0, 't'},
    {"O~", "O~", "o^", {1, 1, 2, 0, 3, 2, 1, 0}, 0, 't'},
    {"9~", "9~", "E^", {1, 1, 2, 0, 1, 2, 1, 0}, 0, 't'},
};

// Shorthands for the place column of unit_classes; X stands for vowels, closures and the
// consonants given no place.
constexpr Place L = Place::labial, C = Place::coronal, D = Place::dorsal, X = Place::none;

// Entry i describes phoneme_symbols[i], so a symbol added to one table needs its twin here at the
// same position. tense is set only for e:, i:, o:, u:, y:, 2: and the short e, i, o, u, y, 2, not
// for a:, E:, O: or 9:.
constexpr UnitClass unit_classes[PHONEME_COUNT] = {
    // p        b        b0       t        d        d0       k        g        g0
    {L, false}, {L, false}, {L, false}, {C, false}, {C, false}, {C, false}, {D, false}, {D, false}, {D, false},
    // the closures _p to _g0
    {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false},
    // m        n        N        R        R0       l        l0       6        ?
    {L, false}, {C, false}, {D, false}, {D, false}, {D, false}, {C, false}, {C, false}, {X, false}, {X, false},
    // h        h0       f        v        v0       z        z0       s        Z
    {X, false}, {X, false}, {L, false}, {L, false}, {L, false}, {C, false}, {C, false}, {C, false}, {C, false},
    // Z0       S        C        j        j0       x
    {C, false}, {C, false}, {D, false}, {D, false}, {D, false}, {D, false},
    // a I E 9 U Y O
    {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false},
    // a: e: i: o: u: E: y: 2: O: 9:
    {X, false}, {X, true}, {X, true}, {X, true}, {X, true}, {X, false}, {X, true}, {X, true}, {X, false}, {X, false},
    // e i o u y 2
    {X, true}, {X, true}, {X, true}, {X, true}, {X, true}, {X, true},
    // aI aU OY EI a+ E+ O+ 9+ @ @: =6 =l =n =m =N <i <u <o a~ E~ O~ 9~
    {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false},
    {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false},
    {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false}, {X, false},
};

namespace {

// What the scanner and the exact lookup try for a first character: the
// symbols of two or more characters, longest first (lowest code first
// among equals), then the one-character symbol.
struct ScanOrder {
    // Filled as a counting sort, so one array of 257 offsets covers all 256 bytes. A byte that
    // begins no longer symbol, such as 'p', gets an empty range because start['p'] equals
    // start['p' + 1].
    std::array<int, 257> start{};  // longer symbols of character c: [start[c], start[c + 1])
    std::array<int, PHONEME_COUNT> code{};
    std::array<size_t, PHONEME_COUNT> length{};  // of the symbol of code[k]
    std::array<int, 256> single{};               // the one-character symbol's code, or -1
    // Sorts the codes once, keeps the one-character symbols aside in single, and lays the longer
    // ones out in code[] in runs by first byte.
    ScanOrder() {
        single.fill(-1);
        std::array<int, PHONEME_COUNT> order{};
        for (int i = 0; i < PHONEME_COUNT; ++i) order[static_cast<size_t>(i)] = i;
        // Sorting by first byte puts each byte's symbols in one run, and longer first makes the
        // scan try "_b0" before "_b". stable_sort keeps code order among equal lengths, which
        // gives lowest code first on a tie.
        std::stable_sort(order.begin(), order.end(), [](int a, int b) {
            const auto fa = static_cast<unsigned char>(phoneme_symbols[a].symbol[0]);
            const auto fb = static_cast<unsigned char>(phoneme_symbols[b].symbol[0]);
            if (fa != fb) return fa < fb;
            return std::strlen(phoneme_symbols[a].symbol) > std::strlen(phoneme_symbols[b].symbol);
        });
        int n = 0;
        for (int i : order) {
            const auto first = static_cast<unsigned char>(phoneme_symbols[i].symbol[0]);
            const size_t len = std::strlen(phoneme_symbols[i].symbol);
            if (len == 1) {
                if (single[first] < 0) single[first] = i;
                continue;
            }
            // Counts into the slot after the byte; the prefix sum below turns the counts into
            // start offsets. For example, the nine closures beginning with '_' end up in nine
            // consecutive slots in the order _b0, _d0, _g0, _p, _b, _t, _d, _k, _g.
            ++start[first + 1u];
            code[static_cast<size_t>(n)] = i;
            length[static_cast<size_t>(n)] = len;
            ++n;
        }
        // After this prefix sum, start[c] is the number of longer symbols whose first byte is
        // below c. That is also where their run begins in code[], because code[] was filled in the
        // same sorted order.
        for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    }
};

// Built on the first call by either lookup; a function-local static is initialized exactly once,
// even if threads reach the first call together.
const ScanOrder& scan_order() {
    static const ScanOrder order;
    return order;
}

// The classes by first character, from the tables.
constexpr std::array<SymbolStart, 256> make_symbol_starts() {
    // Each symbol ORs its classes into the entry of its first byte, so an entry says whether any
    // symbol starting with that byte has a class. For example, 'E' is marked vowel and unrounded
    // by "E", "E:", "E+" and "E~" alike.
    std::array<SymbolStart, 256> of{};
    bool schwa[256] = {};
    for (int i = 0; i < PHONEME_COUNT; ++i) {
        const Phoneme& p = phoneme_symbols[i];
        const PhoneFeatures& f = p.features;
        SymbolStart& s = of[static_cast<unsigned char>(p.symbol[0])];
        if (f.vowel) {
            s.vowel = true;
            (f.rounding ? s.rounded : s.unrounded) = true;
            // Schwa is recorded per first byte: '@' and all the '=' syllabic sounds have length
            // class 4, so full_vowel ends up false for both '@' and '='.
            if (f.length == 4) schwa[static_cast<unsigned char>(p.symbol[0])] = true;
        }
        if (unit_classes[i].tense) s.tense = true;
        // Codes 0 to 8 are the released plosives, and their voicing picks the flag, so 'b', 'd'
        // and 'g' mark voiced_plosive while 'p', 't' and 'k' mark voiceless_plosive.
        if (i < kClosureCount) {
            s.plosive = true;
            (f.voicing ? s.voiced_plosive : s.voiceless_plosive) = true;
        }
        if (f.consonant_type == 1) {
            s.fricative = true;
            if (!f.voicing) s.voiceless_fricative = true;
        }
        // A later code overwrites the place, but Place::none never does, so a byte begun only by
        // vowels keeps none.
        if (unit_classes[i].place != Place::none) s.place = unit_classes[i].place;
        constexpr int kStopWithoutRelease = 4;  // consonant type
        const bool closure = i >= kClosureCount && i < 2 * kClosureCount;
        if (closure) s.closure = true;
        // Closures (codes 9 to 17) and "?" all have consonant type 4; the closures set only
        // closure, so glottal_stop is left to "?".
        if (!closure && f.consonant_type == kStopWithoutRelease) s.glottal_stop = true;
    }
    // Done after the loop, because schwa has to have seen every symbol of the byte first.
    for (size_t c = 0; c < 256; ++c) of[c].full_vowel = of[c].vowel && !schwa[c];
    return of;
}

}  // namespace

constexpr std::array<SymbolStart, 256> symbol_starts = make_symbol_starts();

// Exact match only: null and empty names give nullptr. A one-character name goes straight to
// single, and a longer one walks its first byte's run. "a:" finds its record, while "a:x" and "<"
// find none.
const Phoneme* find_phoneme(const char* symbol) {
    if (!symbol || symbol[0] == '\0') return nullptr;
    const ScanOrder& order = scan_order();
    const auto first = static_cast<unsigned char>(symbol[0]);
    // Most names are one character long.
    if (symbol[1] == '\0') {
        const int code = order.single[first];
        return code >= 0 ? &phoneme_symbols[code] : nullptr;
    }
    // Comparison starts at n = 1 because every candidate in the run already shares the first byte.
    // A candidate matches only when both strings end at the same n.
    for (int k = order.start[first]; k < order.start[first + 1u]; ++k) {
        const char* candidate = phoneme_symbols[order.code[static_cast<size_t>(k)]].symbol;
        size_t n = 1;
        while (candidate[n] != '\0' && candidate[n] == symbol[n]) ++n;
        if (candidate[n] == symbol[n]) return &phoneme_symbols[order.code[static_cast<size_t>(k)]];
    }
    return nullptr;
}

// Linear search in code order, so a name shared by several records returns the lowest code. "i:"
// is the MBROLA name of "i:", "i" and "<i", and the search returns the record of "i:".
const Phoneme* find_mbrola_phoneme(const std::string& name) {
    for (const Phoneme& p : phoneme_symbols)
        if (name == p.mbrola) return &p;
    return nullptr;
}

// Tries the first byte's longer symbols in scan order and takes the first that matches completely,
// then falls back to the one-character symbol. At "aIt" it returns "aI" and moves pos by 2. At
// "ax" it returns "a" and moves by 1. At "<x" or an empty text it returns -1 and leaves pos where
// it was.
int scan_phoneme(const char*& pos) {
    if (!pos) return -1;
    const ScanOrder& order = scan_order();
    const auto first = static_cast<unsigned char>(pos[0]);
    // The longest symbol the text starts with; of equal lengths the first.
    for (int k = order.start[first]; k < order.start[first + 1u]; ++k) {
        const char* symbol = phoneme_symbols[order.code[static_cast<size_t>(k)]].symbol;
        const size_t len = order.length[static_cast<size_t>(k)];
        size_t n = 1;
        while (n < len && pos[n] == symbol[n]) ++n;
        if (n == len) {
            pos += len;
            return order.code[static_cast<size_t>(k)];
        }
    }
    const int code = order.single[first];
    if (code >= 0) ++pos;
    return code;
}
