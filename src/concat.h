// Concatenation: one unit per call, a sentence's unit list becomes the
// output pitch periods and the protocol markers that unit fetch, duration
// interpolation and the driver read back.
#pragma once

#include "periods.h"

#include <string>

class Inventory;
class Soundlist;
class Unitlist;
struct Synthstate;
struct Unitdata;

// Appends the next unit (or pause) at `position`, which it advances.
// 1 when one was appended, 0 when the unit list is exhausted.
int concat_next_unit(Synthstate& state, Inventory& inventory, Unitlist& units, Soundlist& sounds,
                     Periodlist& periods, Marklist& markers, int& position, float diphone_offset);
// A unit-relative sample position, always a period's, or -1 when the
// border's marker is missing.
int resolve_border(int offset_ms, const std::string& border, Unitdata& unit, int khz, float diphone_offset);
// The text followed by the number unless it is 0.
Markerinfo make_marker(const std::string& text, int position, int number);
// "Error during concat : %s\n" in the log; levels 0 and 1 end the process.
void concat_error(const char* message, int level);

// The protocol's kind prefix of a unit kind ("AHS " for 'a'); empty for none.
const char* kind_prefix(char kind);
// The unit kind of a kind marker's first three characters; 0 for none.
char marker_kind(const std::string& name);
