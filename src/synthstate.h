// The synthesis state shared by concatenation, unit fetch and PSOLA during
// one driver run; the tabulated ramp window and the cross-fade built on it;
// unit fetch, which cuts the next unit's samples out of the inventory.
#pragma once

#include <cstdint>
#include <vector>

// A falling window of n values (65535 down to 0) made from the stored ramps.
std::vector<uint16_t> ramp_window(int n);
// Overlaps the first n samples of a (fading out) with the first n of b
// (fading in), in place in b. Returns n.
int crossfade(const int16_t* a, int16_t* b, int n);
