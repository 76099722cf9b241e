// MBROLA names of the engine's sound symbols.
#pragma once

#include <string>

// The name the MBROLA phoneme file uses for a sound symbol, from its phoneme
// record ("pau" becomes "_"); a name that is no symbol stays as it is.
std::string mbrola_name(std::string name);
