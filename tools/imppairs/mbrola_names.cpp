// Prints, one a line, every sound name the MBROLA writer can emit: the MBROLA
// names of all phoneme symbols and of the pause. Closures are never written.
#include <cstdio>
#include <set>
#include <string>

#include "phonemes.h"
#include "pho_writer.h"

int main() {
    std::set<std::string> names{mbrola_name(kPauseSymbol)};
    for (const Phoneme& p : phonemes) {
        if (p.symbol[0] == '_') continue;
        names.insert(p.mbrola);
    }
    for (const std::string& n : names) std::printf("%s\n", n.c_str());
    return 0;
}
