// Unit selection for one syllable: which inventory units cover a syllable
// string, with the borders that say where in each unit to start and stop,
// and the small phoneme helpers that the unit list builder shares.
#pragma once

#include <functional>
#include <string>

class Inventory;
class Unitlist;

// Limits of the record's texts: a name of at most 7 characters, a border of
// at most 5 (an optional '&', an optional '_' and a phoneme symbol).
constexpr size_t kUnitinfoNameMax = 7;
constexpr size_t kBorderMax = 5;
// Characters of a syllable string.
constexpr size_t kSyllableStringMax = 29;

// One selected unit.
struct Unitinfo {
    std::string name;
    int first_sound = -1;  // 1-based, in the units' numbering of the sentence's sounds; -1 ends a list
    float length = 0;      // sentence sounds covered, in halves
    char kind = '\0';      // 'a' 'e' 's' 'l' 'p' 'k' 'v' 'P'
    std::string left_border;
    std::string right_border;  // "-": to the unit's end
};

// The index lookup that selection runs: the name of the longest leading
// part of `text` that the inventory holds with `kind`, empty when none.
using UnitLookup = std::function<std::string(const std::string& text, char kind)>;
// The lookup of an inventory's index.
UnitLookup inventory_lookup(const Inventory& inventory);
// Runs a lookup on the part of `text` that an index name can hold; empty
// for an empty text.
std::string find_unit(const UnitLookup& lookup, const std::string& text, char kind);

// Appends the units of one syllable string (consonants, nucleus at
// `nucleus`, following consonants; no closures) whose sounds end just
// before sentence sound `next_sound`.
void Build_sce(Unitlist& list, const std::string& syllable, int nucleus, int next_sound, Inventory& inventory);
void Build_sce(Unitlist& list, const std::string& syllable, int nucleus, int next_sound, const UnitLookup& lookup);

char voiceless_class(char c);
char voiced_class(char c);
// Position in the consonant order "bdgptkvzZjfsSCxmnNlRh6X", -1 when absent.
int consonant_index(char c);
// Phoneme symbols from the start up to the first position that is none.
int count_phonemes(const std::string& text);
// Sounds of a text: its phonemes plus one closure per plosive letter.
int count_sounds(const std::string& text);

// Border of phoneme `position` (0-based) of a unit name; `half` puts '&' in
// front. Empty when the name has no such phoneme.
std::string first_sound(const std::string& name, int position, bool half);
// Border of the `count`-th phoneme from the end (1 = last); "-" for 0.
std::string last_sound(const std::string& name, int count, bool half);
// Sentence sounds between the unit's borders; 0 (with a log line) when a
// border names a sound the unit does not hold.
float unit_sound_count(const Unitinfo& unit);
// Phonemes of the name before the border's sound letter.
int count_sounds_to(const std::string& name, const std::string& border);

// The syllable beginning of the cluster table that stands in for a missing
// onset: `syllable` is the initial demisyllable text, `consonant` the first
// consonant of the unit that was found. Null when none fits.
const char* find_cluster_unit(const std::string& syllable, char consonant);
