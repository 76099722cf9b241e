// Tree-structured regression (TSR): a binary tree over a normalised input
// vector whose leaves hold linear regressions; and the duration decision
// tree over a sound's symbolic features.
#pragma once

#include "decision_tree.h"

#include <array>
#include <string>
#include <vector>

// Limits of a ".tsr" file: longest line (its line end not counted), most nodes
// and inputs.
constexpr size_t kTsrLineLimit = 511;
constexpr int kTsrMaxNodes = 65535;
constexpr int kTsrMaxInputs = 40;

class TSR {
public:
    TSR() = default;
    // Reads directory + name; a missing file leaves the model empty, a
    // malformed one leaves it empty and marks it malformed.
    TSR(const char* name, const char* directory);

    // The leaf's regression value for the input vector (at least inputs()
    // values); 0 for an empty model.
    float evaluate(const float* input) const;
    int inputs() const { return K; }
    int nodes() const { return N; }
    bool empty() const { return N == 0; }
    bool malformed() const { return bad; }
    const std::string& problem() const { return fault; }

private:
    bool read(FILE* f);
    bool reject(const std::string& message);

    std::vector<std::vector<float>> coefficients;
    int K = 0;
    int N = 0;
    std::vector<int> split;
    std::vector<float> threshold;
    bool bad = false;
    std::string fault;
    std::string path;
};

// The duration decision tree's record: slots 1, 12, 13, 14 are numbers, the
// others decimal texts; slot 0 is not used.
struct DurationTreeRecord {
    // The slots as the tree numbers them (named in duration_tree_slot_names);
    // AccentCategory, SoundsToSyllableEnd, SoundPosition and SyllableSounds
    // are numbers, the others texts; slot 0 is not used.
    enum Slot : int {
        AccentCategory = 1, NextFullVowel, Length, Vowel, ConsonantType, FrontBack, Openness, Rounding, Voicing,
        CodaSonorants, PhrasePosition, SoundsToSyllableEnd, SoundPosition, SyllableSounds, Stress, SlotCount
    };
    std::array<std::string, SlotCount> text;
    std::array<float, SlotCount> number{};
};

// The duration decision tree: a duration in ms. Above debug level 1 every
// question and its answer go to the debug log.
float duration_tree(const DurationTreeRecord& record);
float duration_tree(const DurationTreeRecord& record, const DecisionTable& tree);
extern const DecisionTable duration_tree_table;
// Slot names of the record, as the trace writes them.
extern const char* const duration_tree_slot_names[DurationTreeRecord::SlotCount];
