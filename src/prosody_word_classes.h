// Word-class numbers of the prosody models (duration networks, prominence
// tree), distinct from TWordClass. Tags are the exact three-letter tags of the
// word module's "{WordClass:" commands.
#pragma once

#include <cstring>

inline int prosody_word_class(const char* tag) {
    struct Entry {
        const char* tag;
        int number;
    };
    static const Entry table[] = {
        {"ADD", 0},  {"ART", 1},  {"INJ", 2},  {"KNJ", 3},  {"MOD", 4},  {"NAM", 5},  {"NEG", 6},
        {"NOM", 7},  {"NUM", 8},  {"PRO", 9},  {"QPN", 10}, {"QAN", 11}, {"QPV", 12}, {"QAV", 13},
        {"SBJ", 14}, {"TME", 15}, {"VEH", 16}, {"VEM", 17}, {"VES", 18}, {"VEW", 19}, {"VRB", 20},
        {"RFW", 20}, {"PPR", 21}, {"VKN", 22}, {"KKN", 23},
    };
    if (!tag) return 5;
    for (const Entry& e : table)
        if (std::strcmp(tag, e.tag) == 0) return e.number;
    return 5;
}
