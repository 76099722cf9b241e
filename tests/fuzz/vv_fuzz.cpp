// The normaliser on text with inline commands, numbers, abbreviations,
// units and symbols, which becomes the token file: once as a named input
// file, once as standard input read chunk by chunk as the driver asks.
#include "fuzz_support.h"
#include "vv.h"

#include <cstdlib>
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
    fuzz::guarded([&] {
        VV reader(KELVARA_DATA_DIR);  // the end of input is a state of its own
        fuzz::MemoryStream in(data, size);
        reader.set_input_stream(in.get());
        // Every chunk takes at least one line, so a run that asks for more
        // chunks than the text has lines never reaches its end.
        for (size_t chunk = 0; !reader.end_of_input(); ++chunk) {
            if (chunk > size + 1) {
                std::fprintf(stderr, "normaliser: standard input not exhausted after %zu chunks\n", chunk);
                std::abort();
            }
            FILE* out = reader.next_input("", "-", 1, fuzz::scratch().c_str(), tokens.c_str());
            if (!out) break;
            std::fclose(out);
        }
    });
    return 0;
}
