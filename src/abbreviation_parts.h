// Abbreviations written in parts with blanks between them ("z. B.",
// "i. d. R."), as the dictionary spells them, joined to the form the
// abbreviation list holds ("z.B."), so that both spellings read alike and
// no part ends a sentence.
#pragma once

#include <functional>
#include <string>

// The text with every run of two to four parts (one to four letters and a
// dot each, separated by blanks or nothing) whose joined form `is_key`
// accepts written without its blanks; the longest run wins.
std::string join_abbreviation_parts(const std::string& text, const std::function<bool(const std::string&)>& is_key);
