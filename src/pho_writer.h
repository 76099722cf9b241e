// MBROLA names of the engine's sound symbols.
#pragma once

#include <string>

// The name the MBROLA phoneme file uses for a sound symbol ("pau" and '?'
// become "_", devoiced and syllabic marks are dropped, nasal vowels take '^').
std::string mbrola_name(std::string name);
