// The prosody tree parser: a ".prt" file loaded as a tree and evaluated on
// an empty feature record.
#include "fuzz_support.h"
#include "nnprosody.h"
#include "tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    fuzz::write_scratch("fuzz.prt", data, size);
    fuzz::guarded([&] {
        Tree tree("fuzz", fuzz::scratch().c_str(), 0, nullptr);
        if (!tree.loaded()) return;
        tree.evaluate_record(DBSyll{});
        tree.evaluate_all();
    });
    return 0;
}
