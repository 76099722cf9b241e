// Prints, one a line, every sound name the MBROLA writer can emit: the MBROLA
// names of all phoneme symbols and of the pause. Closures are never written.
#include <cstdio>
#include <set>
#include <string>

#include "letters.h"
#include "pho_writer.h"

int main() {
    std::set<std::string> names{mbrola_name("pau")};
    for (int code = 0; code < PHONEME_COUNT; ++code) {
        const std::string symbol = phoneme_symbols[code];
        if (symbol.empty() || symbol[0] == '_') continue;
        names.insert(mbrola_name(symbol));
    }
    for (const std::string& n : names) std::printf("%s\n", n.c_str());
    return 0;
}
