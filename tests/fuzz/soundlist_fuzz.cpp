// The sound-listing reader: a listing handed to a synthesis run, read into
// a sound list and printed back.
#include "fuzz_support.h"
#include "sentence_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    fuzz::MemoryStream in(data, size);
    fuzz::guarded([&] {
        Soundlist sounds;
        sounds.read(in.get());
        sounds.print(fuzz::null_output());
        sounds.print_pitch(fuzz::null_output());
    });
    return 0;
}
