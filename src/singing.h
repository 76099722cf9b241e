// The items of a "{Singing:" command: note values with optional note names,
// "4,c;8,d". Read the same way by the duration and the intonation model so
// that lengths and pitches stay paired.
#pragma once

#include <string>
#include <vector>

struct SungNote {
    int value = 0;     // 4 for a quarter note
    std::string name;  // "c", "cis'"; empty when the item has none
};

constexpr int kMaxSungNotes = 20;

// At most kMaxSungNotes items; an item whose value is 0 or below gives no
// usable length and is left out with a log line.
std::vector<SungNote> parse_singing(const char* value);
