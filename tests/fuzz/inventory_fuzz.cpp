// The inventory readers: a voice's index, pitch-mark, marker and signal
// files (and, when given, its hash file) opened as an inventory, every unit
// fetched with its periods, markers and samples; the pitch-mark and marker
// text readers on the same bytes. The input holds the files one after the
// other, each ended by the separator below.
#include "fuzz_support.h"
#include "inventory.h"
#include "periods.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

const std::string kSeparator = "KELVARA-FILE\n";

std::vector<std::string> split(const uint8_t* data, size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = all.find(kSeparator, start)) != std::string::npos; start = at + kSeparator.size())
        parts.push_back(all.substr(start, at - start));
    parts.push_back(all.substr(start));
    return parts;
}

void write(const char* name, const std::string& bytes) {
    fuzz::write_scratch(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setup();
    std::vector<std::string> parts = split(data, size);
    parts.resize(std::max<size_t>(parts.size(), 4));
    write("fuzz.ind", parts[0]);
    write("fuzz.pm", parts[1]);
    write("fuzz.mrk", parts[2]);
    write("fuzz.ts", parts[3]);
    // Without a hash file of its own the inventory derives one from the index.
    const std::string hash = fuzz::scratch() + "fuzz.hsh";
    if (parts.size() > 4)
        write("fuzz.hsh", parts[4]);
    else
        unlink(hash.c_str());
    fuzz::guarded([&] {
        Inventory inventory("fuzz", fuzz::scratch().c_str(), 0);
        inventory.get_samplerate();
        const std::vector<Unitindexentry> units = inventory.index().entries();
        for (size_t i = 0; i < units.size() && i < 16; ++i) {
            Unitdata unit = inventory.get_unit(units[i].name.c_str(), units[i].kind);
            if (unit.time_signal) unit.time_signal->get_signal(0, unit.time_signal->sample_count());
            if (unit.periods) {
                unit.periods->find(3);
                unit.periods->neighbour(3, 1);
                unit.periods->max_level_db();
            }
            if (unit.markers) unit.markers->get_next_marker_adress("ANF");
            inventory.get_unit_signal(units[i].name.c_str(), units[i].kind);
        }
        inventory.get_unit("zzzzzzzz", 'a');
    });
    fuzz::guarded([&] {
        fuzz::MemoryStream in(data, size);
        Periodlist periods;
        periods.read_text(in.get(), 0);
        Marklist markers;
        markers.read_text(in.get(), 0);
    });
    return 0;
}
