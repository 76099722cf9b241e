// The engine's phoneme symbols: one record per symbol with everything the
// modules know of it (its plain form, its MBROLA name, the classes the
// prosody models read, the bridges an MBROLA voice needs).
#pragma once

#include <array>
#include <string>

// The classes of a sound as the duration networks and trees read them.
struct PhoneFeatures {
    int vowel = 0, rounding = 0, openness = 0, voicing = 0, front_back = 0, height = 0, length = 0,
        consonant_type = 0;
};

// What the syllable features of the prosody preparation count a sound as:
// the onset and coda consonant classes ("6" a sonorant of the coda only) and
// the diphthongs among the nuclei.
enum class SyllableClass : char { none, fricative, plosive, sonorant, coda_sonorant, diphthong };

struct Phoneme {
    const char* symbol;  // as the lexicon, the rules and the sound list write it
    const char* plain;   // what a user's "{Transcription:" makes of it
    const char* mbrola;  // the MBROLA phoneme name
    // vowel, rounding, openness, voicing, front/back, height, length,
    // consonant type; "6" and the glides "<i" count as consonants.
    PhoneFeatures features;
    // The sound written after / before this one where an MBROLA voice has
    // no diphone for the pair; 0 for none.
    char bridge_after, bridge_before;
    SyllableClass syllable_class = SyllableClass::none;
};

constexpr int PHONEME_COUNT = 87;

// The first plosives (codes 0-8) have their closures at code + 9.
constexpr int kClosureCount = 9;
extern const Phoneme phoneme_symbols[PHONEME_COUNT];
// The table's older name, still used by the data tools.
inline constexpr const Phoneme (&phonemes)[PHONEME_COUNT] = phoneme_symbols;

// Where a consonant is made, as the unit selection lets consonants stand in
// for one another, and whether a vowel is tense. A table of its own beside
// the phoneme table, by the same codes.
enum class Place : char { none, labial, coronal, dorsal };
struct UnitClass {
    Place place;
    bool tense;
};
extern const UnitClass unit_classes[PHONEME_COUNT];

// The plain form of every symbol, by code: the symbol itself but for the
// voiceless and closure variants of b, d and g.
struct PhonemePlainForms {
    const char* operator[](int code) const { return phoneme_symbols[code].plain; }
};
inline constexpr PhonemePlainForms phoneme_plain_forms{};

// The record of exactly this symbol; nullptr for any other name.
const Phoneme* find_phoneme(const char* symbol);

// The classes of the symbols that begin with c: the unit selection and the
// alignment read sound names character by character.
struct SymbolStart {
    bool vowel = false;       // a syllable nucleus for the prosody and the unit selection
    bool full_vowel = false;  // a vowel but no schwa
    bool rounded = false, unrounded = false, tense = false;  // of vowels
    bool plosive = false;                                    // one with a closure
    bool voiced_plosive = false, voiceless_plosive = false;
    bool fricative = false, voiceless_fricative = false;
    bool closure = false;       // a closure symbol (codes kClosureCount on)
    bool glottal_stop = false;  // the other stop without release (consonant type 4)
    Place place = Place::none;
};
// Built at compile time, so that the look-up is inline: the prosody asks it
// of every sound.
extern const std::array<SymbolStart, 256> symbol_starts;
inline const SymbolStart& symbol_start(char c) { return symbol_starts[static_cast<unsigned char>(c)]; }
inline bool is_vowel_start(char c) { return symbol_start(c).vowel; }
inline bool is_plosive_start(char c) { return symbol_start(c).plosive; }
inline bool is_closure_start(char c) { return symbol_start(c).closure; }
inline bool is_glottal_stop_start(char c) { return symbol_start(c).glottal_stop; }
// True when the sound name begins as a vowel symbol does.
inline bool is_vowel_sound(const char* name) { return name && is_vowel_start(name[0]); }

// The first record with this MBROLA name; nullptr for none (the pause).
const Phoneme* find_mbrola_phoneme(const std::string& name);

// Longest phoneme symbol at pos (lowest code on a tie); advances pos past it.
// -1 and no move when no symbol matches.
int scan_phoneme(const char*& pos);

// The pause of the sound list and the pause of MBROLA.
constexpr const char kPauseSymbol[] = "pau";
constexpr const char kMbrolaPause[] = "_";
