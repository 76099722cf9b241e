/*
 * Defines a prominence decision table made of a single leaf node holding 5.0.
 */
#include "wagonprom.h"
namespace { const DecisionNode nodes[] = {{Question::leaf, 0, "", 0.0f, 0, 0, 5.0f}}; }
// The count 1 matches the one node in `nodes`.
const DecisionTable prominence_tree_table = {nodes, 1};
