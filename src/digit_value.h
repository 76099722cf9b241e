// The value of a run of leading ASCII digits, for the number readers.
#pragma once

#include <string>

// Digits stop counting at ceiling: long digit strings in the text cannot
// overflow, and each reader chooses a ceiling past every value it says as
// words, so a saturated value still falls into its "spell it" branch.
inline long long leading_value(const std::string& text, long long ceiling, size_t from = 0) {
    long long value = 0;
    for (size_t i = from; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value >= ceiling) return ceiling;
    }
    return value;
}
