// The preprocessor on a named input file, with the shipped rules and
// abbreviation list.
#include "fuzz_support.h"
#include "preprocess.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    const std::string input = fuzz::write_scratch("input.txt", data, size);
    fuzz::guarded([&] {
        preprocess(KELVARA_DATA_DIR "morvent.ppr", KELVARA_DATA_DIR "morvent.ppa", input,
                   fuzz::scratch() + "preprocessed.txt");
    });
    return 0;
}
