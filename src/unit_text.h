// Character and number helpers the unit code shares when it reads sound
// and unit names.
#pragma once

#include <cstring>
#include <string>

// The character at i, NUL outside the text: the unit code looks one
// character ahead and behind, and must never leave the string for it.
inline char at(const std::string& s, long i) {
    return i >= 0 && static_cast<size_t>(i) < s.size() ? s[static_cast<size_t>(i)] : '\0';
}

// NUL is in no set, though strchr would find the terminator.
inline bool one_of(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Positions are computed in float and cut toward zero, as the unit
// bookkeeping has always counted them.
inline int trunc_int(float x) { return static_cast<int>(x); }
