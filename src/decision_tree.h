// A binary decision tree stored as a table of nodes: each inner node asks
// whether a record's slot equals a text or lies below a threshold; yes leads
// to the first child, no to the second.
#pragma once

enum class Question { leaf, equals, below };

struct DecisionNode {
    Question question;
    int slot;           // record slot asked (inner nodes)
    const char* value;  // text compared whole (equals)
    float threshold;    // (below)
    int yes, no;        // child node indices
    float leaf;         // value of a leaf
};

struct DecisionTable {
    const DecisionNode* nodes;
    int count;
};

#include "diag.h"

#include <cstring>

// Walks the tree from node 0 to a leaf. text(slot) gives a slot's text and
// number(slot) its value; with `trace` each question and answer is logged.
// A table without nodes, or a child index outside it, gives 0.
template <class Text, class Number>
float walk_decision_tree(const DecisionTable& tree, const char* const* slot_names, Text text, Number number,
                         bool trace) {
    int i = 0;
    for (int steps = 0; i >= 0 && i < tree.count && steps <= tree.count; ++steps) {
        const DecisionNode& n = tree.nodes[i];
        if (n.question == Question::leaf) return n.leaf;
        bool yes;
        if (n.question == Question::equals) {
            if (trace) log_printf("Is %s = %s? ", slot_names[n.slot], n.value);
            yes = std::strcmp(text(n.slot), n.value) == 0;
        } else {
            if (trace) log_printf("Is %s < %f? ", slot_names[n.slot], static_cast<double>(n.threshold));
            yes = number(n.slot) < n.threshold;
        }
        if (trace) {
            log_printf("%s", yes ? "Yes" : "No");
            log_flush();
        }
        i = yes ? n.yes : n.no;
    }
    return 0.0f;
}
