// Checks the readable letter-to-sound rules and writes them in the stored
// form: every line through the lexicon byte substitution.
//   rulecode SOURCE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "byte_table.h"
#include "ptrax.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: rulecode SOURCE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "rulecode: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl;
        lines.push_back(text.substr(start, end - start));
        if (lines.back().size() + 1 >= kRuleLineLimit) {
            std::cerr << argv[1] << ":" << lines.size() << ": line longer than " << kRuleLineLimit - 1
                      << " characters\n";
            return 1;
        }
        start = end + 1;
    }
    PTRA check(lines, argv[1]);  // ends the program with file and line on a malformed rule
    std::string stored = text;
    lexicon_substitute(stored);
    const std::string tmp = std::string(argv[2]) + ".tmp";
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << stored;
    out.close();
    if (!out || std::rename(tmp.c_str(), argv[2]) != 0) {
        std::cerr << "rulecode: cannot write " << argv[2] << "\n";
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
