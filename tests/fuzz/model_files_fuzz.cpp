// The prosody model readers: the input is taken as a voice's ".dur", ".int"
// or ".amp" file, or as "imppairs.xxx" (the first byte chooses), loaded and
// used once. The ".prt" reader has a target of its own (tree).
#include "duration_model.h"
#include "fuzz_support.h"
#include "intensity.h"
#include "intonation.h"
#include "sentence_lists.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    if (size == 0) return 0;
    const char* const suffixes[] = {".dur", ".int", ".amp"};
    const int which = data[0] % 4;
    fuzz::guarded([&] {
        if (which == 3) {
            ImpossiblePairs pairs(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
            pairs.find("a", "b");
            pairs.find("", "");
            return;
        }
        fuzz::write_scratch(std::string("fuzz") + suffixes[which], data + 1, size - 1);
        const char* dir = fuzz::scratch().c_str();
        if (which == 0) {
            Duration_Model model("fuzz", dir, 0);
            model.set_speechrate(1.0f);
        } else if (which == 1) {
            Intonation_Model model("fuzz", dir);
            model.get_base_pitch();
        } else {
            Intensity_Control model("fuzz", dir);
            model.entry_count();
        }
    });
    return 0;
}
