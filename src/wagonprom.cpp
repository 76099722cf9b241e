/*
 * Evaluates the prominence decision tree for one syllable's feature record. The tree walker asks
 * for a slot's text or its number through two callbacks, and the tree's value is the result.
 */
#include "wagonprom.h"

#include "diag.h"
#include "sentence_lists.h"

const char* const prominence_slot_names[ProminenceFeatures::SlotCount] = {"",      "WAKZENT", "LAUT", "WSYLC", "WSYLP", "", "",
                                               "",      "FACCE",   "PACCE", "",     "",      "WORTART"};

float Wagonprom(const ProminenceFeatures& r, const DecisionTable& tree) {
    const bool trace = debug_level > 1;
    const float value = walk_decision_tree(
        tree, prominence_slot_names,
        [&](int slot) {
            // Slots outside the record read as the empty string.
            return slot >= 0 && slot < ProminenceFeatures::SlotCount ? r.text[static_cast<size_t>(slot)].c_str() : "";
        },
        [&](int slot) {
            // Only the sound-count and syllables-to-boundary slots have numbers; every other slot
            // reads 0.
            return slot == ProminenceFeatures::SoundCount            ? r.sound_count
                   : slot == ProminenceFeatures::SyllablesToBoundary ? r.syllables_to_boundary
                                                                      : 0.0f;
        },
        trace);
    if (trace) {
        // Ends the trace line the walk wrote.
        log_printf("\n");
        log_flush();
    }
    return value;
}

float Wagonprom(const ProminenceFeatures& r) { return Wagonprom(r, prominence_tree_table); }
