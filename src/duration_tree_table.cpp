/*
 * Defines duration_tree_table as one leaf node with value 60.
 */
#include "tsr.h"
namespace { const DecisionNode nodes[] = {{Question::leaf, 0, "", 0.0f, 0, 0, 60.0f}}; }
const DecisionTable duration_tree_table = {nodes, 1};
