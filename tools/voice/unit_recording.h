// Recording inventory units through mbrola: a unit's name becomes a short
// phoneme file at a flat pitch, mbrola renders it, and the unit is cut out of
// the rendering with a marker at the start of each of its sounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UnitSound {
    std::string symbol;                // engine symbol ("_t" for a closure)
    std::string spoken;                // what mbrola renders for it when not the symbol
    std::vector<std::string> markers;  // its marker names, all at the sound's start
    int ms = 0;                        // requested duration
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

// The sounds of a unit of `kind` as the sound list would hold them: every
// phoneme, a closure before each plosive. Empty when the name holds no
// phoneme symbols.
//
// A sound that occurs once is marked by its symbol. Of a sound that occurs
// more than once, the occurrence that a border names by the symbol gets the
// symbol: in final and suffix units (whose right border names the last
// sounds) the last occurrence, in the other kinds the first, whose later
// occurrences also get the symbol with "2", as borders name them. The other
// occurrences get the symbol with "0": a name no border uses, which duration
// interpolation still takes for the sound.
std::vector<UnitSound> unit_sounds(const std::string& name, char kind);

// The phoneme file of one unit in its carrier: silence before, the unit's
// sounds at a flat pitch, silence after; `before` and `after` (MBROLA names,
// empty for none) are context sounds between the silence and the unit, for
// a voice that cannot join the unit's edge to silence. Closures are merged
// into their plosive as the MBROLA writer does.
// Pairs of `bridged` ("A-B", MBROLA names) inside the unit are bridged as
// the MBROLA writer bridges pairs a voice cannot join; a bridge counts to
// the sound before it.
struct CarrierPho {
    std::string text;
    int lead_ms = 0, tail_ms = 0;  // what comes before and after the unit's sounds
    int contexts = 0;              // context sounds in it
    std::vector<int> bridge_ms;    // per sound, the bridge after it
};
CarrierPho unit_pho(const std::vector<UnitSound>& sounds, double pitch_hz, const std::string& before = "",
                    const std::string& after = "", const std::vector<std::string>& bridged = {});

// The diphones of `missing` (mbrola's "A-B") that lie at the unit's edges,
// between the carrier and its first or last sound, and whether any lies
// inside it, where no context helps.
struct MissingEdges {
    bool first = false, last = false;
    std::vector<std::string> inside;
};
MissingEdges missing_edges(const std::vector<UnitSound>& sounds, const std::vector<std::string>& missing,
                           const std::string& before = "", const std::string& after = "");

// Cuts a unit out of a rendering at rate_khz: sound boundaries are placed by
// the requested durations scaled to the rendering's real length, a closure
// or voiceless fricative after a vowel begins where the vowel's voicing has
// faded, plosive bursts are found in the signal, and the first sound of an initial or
// prefix unit (`unit.kind`) that rises from the carrier's silence begins
// where it has risen, and a first sound of `reached` (nasals by default)
// recorded after a context sound a quarter of the way in, past the
// transition. The voice bar of a voiced closure that such a unit begins
// with after the carrier's silence is kept at half its level. False when
// the rendering is unusable.
bool cut_unit(const std::vector<int16_t>& rendering, int rate_khz, const std::vector<UnitSound>& sounds,
              const CarrierPho& pho, RecordedUnit& unit, const std::string& reached = "mnN");
