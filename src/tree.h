// Tree: the prosody tree set, rule trees written in a small formula language.
#pragma once

#include <cstdio>

class Tree {
public:
    // Loads directory + name + ".prt"; a missing file leaves no tree set.
    Tree(const char* name, const char* directory, int trace, FILE* trace_out);
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    bool loaded() const { return tree_loaded; }

private:
    bool tree_loaded = false;
};
