// Builds a sentence's syllable and sound lists from a compact description,
// for the prosody stage tests.
#pragma once

#include "sentence_lists.h"

#include <initializer_list>
#include <string>

struct Entry {
    std::string kind;  // "SIL", "PGR" or "COM"
    std::string text;
    std::string label;
    int prominence = 0;
};

inline Entry syl(const std::string& text, const std::string& label, int prominence) {
    return Entry{"SIL", text, label, prominence};
}
inline Entry satz(const std::string& label, int strength) { return Entry{"PGR", "SATZ", label, strength}; }
inline Entry gruppe(int strength) { return Entry{"PGR", "GRUPPE", "10", strength}; }
inline Entry com(const std::string& text) { return Entry{"COM", text, "", 0}; }

// Appends the entries and builds the sound list as the syllable module does.
inline void build_sentence(Syllablelist& list, Soundlist& sounds, std::initializer_list<Entry> entries) {
    for (const Entry& e : entries)
        list.append(e.text, e.label, e.kind, 0, e.kind == "PGR" ? (e.text == "SATZ" ? 2 : 0) : 0, 0,
                    e.prominence);
    list.make_soundlist(sounds);
}
