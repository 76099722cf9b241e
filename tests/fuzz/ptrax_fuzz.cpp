// The letter-to-sound rule reader: a rules file (readable text, stored
// under the byte substitution) read, built into rules and applied to a few
// words, whose transcriptions are syllabified and stressed.
#include "fuzz_support.h"
#include "ptrax.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    const std::string path = fuzz::write_scratch("fuzz.scr", data, size, true);
    fuzz::guarded([&] {
        std::vector<std::string> lines;
        std::string error;
        if (!read_rule_lines(path, lines, error)) return;
        PTRA rules(lines, path);
        for (const char* word : {"haus", "Schiffahrt", "\xFC" "ber", "qu", "x", "aaaaaaaaaaaaaaaaaaaa", ""}) {
            if (auto t = rules.transcribe(word)) PTRA::accents(PTRA::syllabify(*t, true));
        }
    });
    return 0;
}
