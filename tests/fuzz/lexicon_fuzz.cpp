// The lexicon loader: a lexicon file (its readable text, stored under the
// byte substitution as the build does) loaded and searched.
#include "fuzz_support.h"
#include "newtable.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    fuzz::write_scratch("fuzz.sce", data, size, true);
    fuzz::guarded([&] {
        Newtable table(fuzz::scratch(), "fuzz");
        if (!table.Loaded()) return;
        for (const char* word : {"Haus", "haus", "H\xE4user", "", "zz", "a"}) {
            table.Lexsearch(word, true);
            table.Lexsearch(word, false);
        }
        const int words = table.Words();
        for (int i = 0; i < words && i < 256; ++i) {
            const Newtable::TRecord& record = table[i];
            record.MakeKey(true, true);
        }
        if (words > 0) table[words - 1];
    });
    return 0;
}
