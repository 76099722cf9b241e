// The configuration reader: a global configuration file with "Hosts:"
// sections, read back key by key as the engine does, changed and written.
#include "envfile.h"
#include "fuzz_support.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    fuzz::write_scratch("fuzz.cfg", data, size);
    fuzz::guarded([&] {
        Envfile env(fuzz::scratch(), "fuzz.cfg");
        static const char* const keys[] = {"DATAPATH", "DEBUGLEVEL", "TEMPPATH", "INVENTORY", "INVPATH", "USENET",
                                           "PROMCOMP", "SPEECHRATE", "REDUCTION", "NEWTREE", ""};
        size_t total = 0;
        for (const char* key : keys) {
            const char* value = env.get(key);
            total += std::strlen(value);
            std::strtol(value, nullptr, 10);
            std::strtod(value, nullptr);
        }
        env.set("DEBUGLEVEL", "0");
        env.write((fuzz::scratch() + "written.cfg").c_str());
        Envfile::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzzhost");
        (void)total;
    });
    return 0;
}
