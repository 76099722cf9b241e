// Checks the normaliser's word lists of a data directory ("morvent.wls",
// "morvent.akr"): every list known, every acronym with a transcription the
// per-word command takes. Prints each problem; status 1 when there is one.
//
//   kelvara-wordlists-check DATA_DIR
#include <cstdio>
#include <string>
#include <vector>

#include "vv_wordlists.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kelvara-wordlists-check DATA_DIR\n", stderr);
        return 2;
    }
    std::string dir = argv[1];
    if (!dir.empty() && dir.back() != '/') dir += '/';
    VVWordLists lists;
    std::vector<std::string> problems;
    lists.load(dir, problems);
    for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    return problems.empty() ? 0 : 1;
}
