// Writes the engine's lexical product (one lexeme line per word: product 4)
// or the word module's text (product 3) for German text, so transcriptions
// can be read and compared by hand.
//
//   kelvara-lexdump [-3] [-p DATA] [-i FILE]
//
// Without -i the text comes from standard input, as for kelvara; with -i the
// named file also goes through the preprocessor.
#include "morvent.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    std::string data_dir = "./", input = "-";
    int product = 4;
    int c;
    while ((c = getopt(argc, argv, "3p:i:")) != -1) {
        switch (c) {
        case '3': product = 3; break;
        case 'p': data_dir = optarg; break;
        case 'i': input = optarg; break;
        default:
            std::fputs("usage: kelvara-lexdump [-3] [-p DATA] [-i FILE]\n", stderr);
            return 2;
        }
    }
    std::string pid = std::to_string(static_cast<long>(getpid()));
    Morvent engine(pid.c_str(), data_dir.c_str(), "/tmp/", 0, input == "-" ? 1 : 0, 1, 1);
    engine.ChangeVoice(nullptr, "female");
    return engine.Process("-", product, input.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
}
