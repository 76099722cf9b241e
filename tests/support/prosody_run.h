// One sentence run through the syllable feature computation, for the tests of
// the feature records and of the trees that read them.
#pragma once

#include <initializer_list>
#include <vector>

#include "nnprosody.h"
#include "sentence_builder.h"

// The feature records of the last computed sentence, in order.
inline std::vector<DBSyll> feature_records(NNProsody& prosody) {
    std::vector<DBSyll> out;
    DBSyllist* l = prosody.get_dbsyllist();
    l->reset();
    for (DBSyll r = l->get_next(); r.sonr != -1; r = l->get_next()) out.push_back(r);
    return out;
}

// Builds the sentence and computes its features with the given prosody.
struct ProsodyRun {
    Syllablelist syllables;
    Soundlist sounds;
    int result = 0;
    std::vector<DBSyll> records;

    ProsodyRun(NNProsody& prosody, std::initializer_list<Entry> entries) {
        build_sentence(syllables, sounds, entries);
        result = prosody.compute(syllables, sounds);
        records = feature_records(prosody);
    }
};
