// The preprocessor's rule reader and abbreviation list reader: the input is
// read as a rules file and applied at every word of a sample text, and read
// as an abbreviation list.
#include "fuzz_support.h"
#include "preproc_rules.h"
#include "preprocess.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    static const std::string sample =
        "Am 12.03.2024 um 14:30 Uhr kostet es 3,50 EUR , Tel. 0711/123456 , info@example.de , "
        "http://www.example.de/a?b=1 , Hauptstr. 5 , 70174 Stuttgart , 1. Mai , ca. 20 % ( ! ) ";
    fuzz::guarded([&] {
        fuzz::MemoryStream in(data, size);
        PreprocRuleSet rules(in.get());
        for (size_t offset = 0; offset < sample.size(); ++offset)
            if (offset == 0 || sample[offset - 1] == ' ') rules.apply(sample, offset);
        rules.print();
    });
    fuzz::guarded([&] {
        fuzz::MemoryStream in(data, size);
        AbbreviationList list(in.get());
        list.expand("Tel.");
        list.expand("ca.");
        list.expand("");
    });
    return 0;
}
