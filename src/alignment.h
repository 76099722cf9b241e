// Alignment of a sentence's units to its sounds: gaps between neighbours
// are filled with cluster units, overlaps trimmed, and the borders moved so
// that every join falls at a closure, in the middle of a sound or at a
// unit's end.
#pragma once

#include <vector>

#include "unit_selection.h"

class UnitSounds;

constexpr int kClusterRows = 22;     // first consonant, in the consonant order
constexpr int kClusterColumns = 23;  // second consonant, the same order and 'X' (pause or glottal stop)

// Cell of the cluster table: "name.kind", "-" (no unit between the two
// sounds) or empty; null outside the table.
const char* cluster_unit(int row, int column);

// The alignment phase of the unit list builder, on the sentence's units in order.
void Fill_Unit(std::vector<Unitinfo>& units, const UnitSounds& sounds, const UnitLookup& lookup);
