// The normaliser on a named input file: text with inline commands, numbers,
// abbreviations, units and symbols becomes the token file.
#include "fuzz_support.h"
#include "vv.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    static std::unique_ptr<VV> normaliser = std::make_unique<VV>(KELVARA_DATA_DIR);
    const std::string input = fuzz::write_scratch("input.txt", data, size);
    const std::string tokens = fuzz::scratch() + "tokens.txt";
    fuzz::guarded([&] {
        if (FILE* out = normaliser->next_input("", input.c_str(), 0, fuzz::scratch().c_str(), tokens.c_str()))
            std::fclose(out);
    });
    return 0;
}
