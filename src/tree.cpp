#include "tree.h"

#include "diag.h"

#include <string>

Tree::Tree(const char* name, const char* directory, int, FILE*) {
    std::string path = std::string(directory ? directory : "") + (name ? name : "") + ".prt";
    FILE* f = counted_fopen(path.c_str(), "r");
    if (!f) {
        if (debug_level > 0) log_printf("Tree %s not loaded\n", path.c_str());
        return;
    }
    tree_loaded = true;
    counted_fclose(f);
}

Tree::~Tree() = default;
