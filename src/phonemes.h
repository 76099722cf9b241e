// The engine's phoneme symbols: one record per symbol with everything the
// modules know of it (its plain form, its MBROLA name, the classes the
// prosody models read, the bridges an MBROLA voice needs).
#pragma once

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

// The plain form of every symbol, by code: the symbol itself but for the
// voiceless and closure variants of b, d and g.
struct PhonemePlainForms {
    const char* operator[](int code) const { return phoneme_symbols[code].plain; }
};
inline constexpr PhonemePlainForms phoneme_plain_forms{};

// The record of exactly this symbol; nullptr for any other name.
const Phoneme* find_phoneme(const char* symbol);

// True when c begins a vowel symbol (a syllable nucleus for the prosody and
// the unit selection), or a plosive symbol (one with a closure).
bool is_vowel_start(char c);
bool is_plosive_start(char c);
// True when c begins a closure symbol (codes kClosureCount on), or the
// glottal stop: the other stop without release (consonant type 4).
bool is_closure_start(char c);
bool is_glottal_stop_start(char c);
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
