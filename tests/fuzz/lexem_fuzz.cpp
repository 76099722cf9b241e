// The lexeme reader: tokens read from a token file, each one transcribed by the
// lexicon front end (lexicons, inflection, compounds, letter-to-sound rules)
// and written as a lexeme line and a word-module line.
#include "fuzz_support.h"
#include "lexem.h"
#include "lexicon.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    static std::unique_ptr<TLexicon> lexicon = std::make_unique<TLexicon>(KELVARA_DATA_DIR);
    fuzz::MemoryStream in(data, size);
    fuzz::guarded([&] {
        for (int i = 0; i < 64 && !std::feof(in.get()); ++i) {
            TLexem lexem;
            fread_lexem(in.get(), lexem);
            if (lexem.Type() != empty) lexicon->transcribe(lexem, i % 2);
            fwrite_lexem(fuzz::null_output(), lexem);
            word_module_line(lexem);
        }
    });
    return 0;
}
