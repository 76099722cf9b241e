// Reader of the prosody tree language: tokens, grammar and error reports.
#pragma once

#include "tree.h"

#include <cstdio>
#include <memory>
#include <vector>

// Parses every tree of the open file into roots (in file order) and returns
// the number of errors reported. Errors go to trace_out, or to the debug log
// when there is none.
int parse_tree_file(FILE* in, Varlist& vars, std::vector<std::unique_ptr<Condition>>& roots, int trace,
                    FILE* trace_out);
