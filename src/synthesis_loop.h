// The driver's synthesis loop: a sentence's sound list becomes samples on
// the output, unit by unit, with concatenation running two units ahead of
// duration interpolation, unit fetch and PSOLA.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

class Inventory;
class Soundlist;
class Syllablelist;
struct Synthstate;

// The run settings the loop uses; the optimisation method and the diphone
// offset are updated from each sentence's settings.
struct Synthsettings {
    int method_code = 0;
    float preemphasis = 0.4f;
    int relp_offset = 0;
    std::string optimize;
    float diphone_offset = 0.4f;
    int header_kind = 0;
    int bits = 16;
    int mulaw = 1;
};

enum class SentenceOutcome { rendered, no_unit_list, stopped };

// Renders one sentence. `syllables` is null for a sound listing (product 5),
// which then ignores "Optimize" and "DiphoneOffset". `callback` is called at
// every step and returns true when the run is to stop.
SentenceOutcome synthesize_sentence(Synthstate& state, Inventory& inventory, Soundlist& sounds,
                                    Syllablelist* syllables, Synthsettings& settings, FILE* out,
                                    const std::function<bool()>& callback);
