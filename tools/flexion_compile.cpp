// Compiles the inflection rules of a data directory: <dir><base>.flx into
// <dir><base>.scf, as the engine would at start-up, so an installed data
// directory needs no compiling.
#include "flexion.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_DIRECTORY/ [BASE_NAME]\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::string base = argc == 3 ? argv[2] : "morvent";
    std::remove((dir + base + ".scf").c_str());  // always from the text form
    TFlexion rules(dir, base);  // ends the program on unusable rules
    if (!rules.WasCompiled()) return 1;
    std::FILE* check = std::fopen((dir + base + ".scf").c_str(), "rb");
    if (!check) {
        std::fprintf(stderr, "%s: cannot write %s%s.scf\n", argv[0], dir.c_str(), base.c_str());
        return 1;
    }
    std::fclose(check);
    std::printf("%s%s.scf: %d rules\n", dir.c_str(), base.c_str(), rules.RuleCount());
    return 0;
}
