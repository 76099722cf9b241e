// Writes the engine's lexical product (one lexeme line per word: product 4)
// or the word module's text (product 3) for German text, so transcriptions
// can be read and compared by hand.
//
//   kelvara-lexdump [-3] [-p DATA] [-i FILE]
//
// Without -i the text comes from standard input, as for kelvara; with -i the
// named file also goes through the preprocessor.
#include "diag.h"
#include "latin1.h"
#include "morvent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: kelvara-lexdump [-3] [-p DATA] [-i FILE]\n"
    "  writes one lexeme line per word (with -3 the word module's text) of the\n"
    "  German text on standard input or in FILE; DATA is the data directory.\n";

// The engine writes ISO-8859-1; a UTF-8 terminal gets UTF-8.
int show_in_utf8(Morvent& engine, int product, const std::string& input) {
    char name[] = "/tmp/kelvara-lexdump-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        std::perror("kelvara-lexdump: temporary file");
        return 1;
    }
    close(fd);
    engine.Process(name, product, input.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
    FILE* f = std::fopen(name, "rb");
    std::string text;
    if (f) {
        char block[4096];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, got);
        std::fclose(f);
    }
    unlink(name);
    std::fputs(latin1_to_utf8(text).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data_dir = "./", input = "-";
    int product = 4;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    int c;
    while ((c = getopt(argc, argv, "3p:i:h")) != -1) {
        switch (c) {
        case '3': product = 3; break;
        case 'p': data_dir = optarg; break;
        case 'i': input = optarg; break;
        case 'h': std::fputs(kUsage, stdout); return 0;
        default:
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    std::string pid = std::to_string(static_cast<long>(getpid()));
    Morvent engine(pid.c_str(), data_dir.c_str(), "/tmp/", 0, input == "-" ? 1 : 0, 1, 1);
    engine.ChangeVoice(nullptr, "female");
    int status = 0;
    if (locale_wants_utf8())
        status = show_in_utf8(engine, product, input);
    else
        engine.Process("-", product, input.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
    // Every standard-input run ends with the driver's 1: only a real
    // failure counts.
    return engine.Failed() ? 1 : status;
}
