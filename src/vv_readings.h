// Readings of numbers in context that the token pass asks for: Roman
// numerals with their article, decades ("1990er"), ISO
// dates. Each takes the word lists it needs; none looks at the line.
#pragma once

#include <optional>
#include <string>

#include "vv_wordlists.h"

// The value of a Roman numeral in canonical form ("XIV" 14), or 0.
int roman_value(const std::string& text);

enum class Gender { Masculine, Feminine, Neuter };
enum class Case { Nominative, Accusative, Dative, Genitive };

// The definite article of a ruler's ordinal: "der", "dem", "den", "des",
// "die", "der".
std::string definite_article(Gender gender, Case grammatical_case);

// The case the word before a name gives; nominative when it gives none.
Case case_after(const VVWordLists& lists, const std::string& previous);

// The gender of a noun by the longest of the listed endings (whole nouns
// among them) that it ends in, compared in lower case; none when none fits.
std::optional<Gender> noun_gender(const VVWordLists& lists, const std::string& noun);

// "ein", "eine", "einen", "einem", "einer"; "ein" without a gender.
std::string indefinite_article(std::optional<Gender> gender, Case grammatical_case);

// The letters of a decade suffix ("er", "ern", "ers") that start `text`
// and end the word: their count, or 0.
size_t decade_suffix(const std::string& text);

// "YYYY-MM-DD" at the start of `text`, followed by no further digit or
// dash: year, month and day.
struct IsoDate {
    std::string year;
    int month = 0;
    int day = 0;
};
std::optional<IsoDate> iso_date(const std::string& text);
