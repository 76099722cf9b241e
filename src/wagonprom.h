// Wagonprom: the trained prominence decision tree over a syllable's
// symbolic features (the record the syllable module's prominence step fills).
#pragma once

#include "decision_tree.h"
#include "sentence_lists.h"

// The prominence of one syllable. Above debug level 1 every question and
// answer go to the debug log, then a line end.
float Wagonprom(const ProminenceFeatures& record);
float Wagonprom(const ProminenceFeatures& record, const DecisionTable& tree);

extern const DecisionTable prominence_tree_table;
// Slot names of the record, as the trace writes them (empty for slots the tree does not ask).
extern const char* const prominence_slot_names[ProminenceFeatures::SlotCount];
