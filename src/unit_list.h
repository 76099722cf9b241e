// The unit list of a sentence: the inventory units, with borders, that
// tile the sentence's sounds, and the hand-over of each unit to the
// concatenation.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "list.h"
#include "unit_selection.h"

class Inventory;
class Soundlist;
struct Soundinfo;

// One unit as the concatenation takes it.
struct Unitspec {
    std::string name;
    char kind = 'x';          // 'x': no more units
    float duration = 0;       // a pause: the pause sound's duration in ms; other units 1.0
    float left_level = 0;     // level of the sound at a half-sound left border, else -1
    float right_level = 0;    // likewise for the right border
    int accent = 0;
    int left_offset = 0;      // ms
    int right_offset = 0;     // ms
    std::string left_border;  // empty for a pause
    std::string right_border; // with "2" when the border's sound is the unit's second one of that name
    int smoothing_count = 0;
};

// Units number only the sounds of non-zero duration, as the synthesis does;
// this maps those numbers onto the sound list.
class UnitSounds {
public:
    explicit UnitSounds(Soundlist& sounds);
    // Sound k (1-based, units' numbering); the sound list's end element past the end.
    const Soundinfo& at(int k) const;
    int count() const { return static_cast<int>(sounds.size()); }
    bool made_for(const Soundlist& list) const;

private:
    const Soundlist* source;
    int source_count;
    std::vector<const Soundinfo*> sounds;
    const Soundinfo* end;
};

class Unitlist : public List<Unitinfo> {
public:
    Unitlist();
    ~Unitlist() override;

    // The unit under the cursor, for changes in place; null at the end.
    Unitinfo* current();
    // One line per unit: kind, name, borders, length, first sound.
    void print(FILE* out);
    // Takes the unit under the cursor off the list as what the concatenation
    // joins next; kind 'x' at the end, the list unchanged.
    Unitspec next_unit(Soundlist& sounds);

    // Copies of the units in order, and their replacement, for the phases
    // that rework the whole list.
    std::vector<Unitinfo> units() const;
    void assign(const std::vector<Unitinfo>& units);

private:
    const UnitSounds& sounds_of(Soundlist& sounds);
    std::unique_ptr<UnitSounds> sound_map;  // made once per sentence
};

// Builds the unit list of a sentence: per-syllable selection, alignment of
// the units to the sounds, transition, glottal-schwa and consonant-consonant
// units. 1, or 0 when a syllable string is too long.
int Build(Unitlist& list, Soundlist& sounds, Inventory& inventory);
int Build(Unitlist& list, Soundlist& sounds, const UnitLookup& lookup);
