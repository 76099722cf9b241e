// The lexical word lists of the build's data directory, read once per test program.
#pragma once

#include "lexical_lists.h"

template <class Lists>
const Lists& shipped_list() {
    static const Lists lists = [] {
        Lists l;
        load_lexical_list(KELVARA_DATA_DIR, l);
        return l;
    }();
    return lists;
}

inline const LoanStress& shipped_loans() { return shipped_list<LoanStress>(); }
inline const CompoundLists& shipped_compound_lists() { return shipped_list<CompoundLists>(); }
