// The waveform path: the whole engine from text (inline synthesis settings
// included) to samples, or a sound listing to samples, with the synthetic
// voice. The first byte chooses the route; the rest is the text or listing.
#include "fuzz_support.h"
#include "morvent.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// One input stays within the fuzzer's time: a listing of this many lines
// can still ask for minutes of sound.
constexpr size_t kTextBytes = 1024;
constexpr size_t kListingLines = 4;

void copy(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return;
    std::string bytes;
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) bytes.append(block, got);
    std::fclose(in);
    fuzz::write_scratch(to, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

Morvent& engine() {
    static std::unique_ptr<Morvent> e;
    if (e) return *e;
    // The voice directory is the scratch directory: the shipped models with
    // the synthetic inventory under the voice's name.
    const std::string dir = fuzz::scratch();
    for (const char* name : {"female.dur", "female.int", "female.amp", "german.prt"})
        copy(std::string(KELVARA_DATA_DIR "voices/") + name, name);
    for (const char* suffix : {".ind", ".pm", ".mrk", ".ts"})
        copy(std::string(KELVARA_SYNTHETIC_VOICES "synta") + suffix, std::string("female") + suffix);
    const std::string rc = "INVPATH=" + dir + "\n";
    fuzz::write_scratch(".kelvararc", reinterpret_cast<const uint8_t*>(rc.data()), rc.size());
    setenv("HOME", dir.c_str(), 1);
    unsetenv("HOST");
    e = std::make_unique<Morvent>("fuzz", KELVARA_DATA_DIR, dir.c_str(), 0, 0, 1, 0);
    e->ChangeVoice(nullptr, "female");
    return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    if (size == 0) return 0;
    Morvent& m = engine();
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz::guarded([&] {
        if (data[0] & 1) {
            size_t at = 0, lines = 0;
            while (lines < kListingLines && (at = rest.find('\n', at)) != std::string::npos) {
                ++at;
                ++lines;
            }
            if (lines == kListingLines) rest.resize(at);
            const std::string path = fuzz::write_scratch("listing.txt", reinterpret_cast<const uint8_t*>(rest.data()),
                                                         rest.size());
            m.Process("/dev/null", 5, path.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
        } else {
            if (rest.size() > kTextBytes) rest.resize(kTextBytes);
            m.Process("/dev/null", 10, rest.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
        }
    });
    return 0;
}
