// Recording inventory units through mbrola: a unit's name becomes a short
// phoneme file at a flat pitch, mbrola renders it, and the unit is cut out of
// the rendering with a marker at the start of each of its sounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UnitSound {
    std::string symbol;  // engine symbol ("_t" for a closure)
    std::string marker;  // marker name ("t2" for a second t in the unit)
    int ms = 0;          // requested duration
};

struct RecordedMarker {
    std::string name;
    int32_t position = 0;  // samples from the unit's first sample
};

struct RecordedUnit {
    std::string name;
    char kind = 'x';
    std::vector<int16_t> samples;
    std::vector<RecordedMarker> markers;  // one per sound, then "-" at the end
};

// The sounds of a unit as the sound list would hold them: every phoneme, a
// closure before each plosive. Empty when the name holds no phoneme symbols.
std::vector<UnitSound> unit_sounds(const std::string& name);

// The phoneme file of one unit in its carrier: silence before, the unit's
// sounds at a flat pitch, silence after. Closures are merged into their
// plosive as the MBROLA writer does. `lead_ms` receives the carrier's lead.
std::string unit_pho(const std::vector<UnitSound>& sounds, int pitch_hz, int& lead_ms);

// Cuts a unit out of a rendering at rate_khz: sound boundaries are placed by
// the requested durations scaled to the rendering's real length, plosive
// bursts are found in the signal. False when the rendering is unusable.
bool cut_unit(const std::vector<int16_t>& rendering, int rate_khz, const std::vector<UnitSound>& sounds,
              int lead_ms, RecordedUnit& unit);
