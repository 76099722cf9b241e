// The text form of an inventory's index, pitch marks and markers: what the
// writer says it wrote and what the decoder reads from the files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A pitch mark at a sample position; a default-built mark has type 1 and level 0.
struct PitchMark {
    int32_t position = 0;
    int16_t type = 1;
    int16_t level = 0;
};

struct NamedMark {
    int32_t position = 0;
    std::string name;
};

// The counts here are printed as stored and are not checked against the sizes of marks and
// markers, which are listed in full below the unit line.
struct UnitRecord {
    std::string name;
    char kind = 0;
    int32_t signal_offset = 0, signal_length = 0;
    int32_t pm_offset = 0, pm_count = 0;
    int32_t mrk_offset = 0, mrk_count = 0;
    std::vector<PitchMark> marks;
    std::vector<NamedMark> markers;
};

// For rate 16000, format 1 and two units the first line is 'rate 16000 format 1 units 2'; each
// unit line is followed by its pitch marks and then its markers, indented two spaces.
inline std::string listing(int rate, int format, const std::vector<UnitRecord>& units) {
    std::string out = "rate " + std::to_string(rate) + " format " + std::to_string(format) + " units " +
                      std::to_string(units.size()) + "\n";
    for (const UnitRecord& u : units) {
        out += "unit " + u.name + " " + std::string(1, u.kind) + " signal " + std::to_string(u.signal_offset) + " " +
               std::to_string(u.signal_length) + " pm " + std::to_string(u.pm_offset) + " " +
               std::to_string(u.pm_count) + " mrk " + std::to_string(u.mrk_offset) + " " +
               std::to_string(u.mrk_count) + "\n";
        for (const PitchMark& m : u.marks)
            out += "  pm " + std::to_string(m.position) + " " + std::to_string(m.type) + " " +
                   std::to_string(m.level) + "\n";
        for (const NamedMark& m : u.markers) out += "  mrk " + std::to_string(m.position) + " " + m.name + "\n";
    }
    return out;
}
