// The inflection rule reader: a text form compiled and its image loaded;
// the input is also loaded as a compiled image itself, as a stale or
// damaged ".scf" file would be.
#include "flexion.h"
#include "fuzz_support.h"

#include <string>

namespace {

void walk(const TFlexion& flexion) {
    for (int ch = 0; ch < 256; ++ch) {
        const int n = flexion.Entries(static_cast<unsigned char>(ch));
        for (int i = 0; i < n && i < 64; ++i) flexion(static_cast<unsigned char>(ch), i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    const std::string text = fuzz::write_scratch("fuzz.flx", data, size);
    fuzz::guarded([&] {
        TFlexion flexion;
        std::string image;
        if (flexion.Compile(text, image) && flexion.LoadImage(image)) walk(flexion);
    });
    fuzz::guarded([&] {
        TFlexion flexion;
        if (flexion.LoadImage(std::string(reinterpret_cast<const char*>(data), size))) walk(flexion);
    });
    return 0;
}
