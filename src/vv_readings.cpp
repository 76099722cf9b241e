/*
 * Reads numbers in context for the token pass: Roman numerals checked against their canonical
 * spelling, German definite and indefinite articles by gender and case, a noun's gender from
 * listed endings, decade suffixes after a number, and ISO dates. The functions share no state and
 * take from the caller's VVWordLists only the lists they ask. noun_gender and case_after give the
 * gender and case that indefinite_article turns into a word, and roman_value's result goes with
 * definite_article for a ruler's name.
 */
#include "vv_readings.h"

#include "letters.h"

namespace {

// Any character outside the seven numeral letters gives 0, which roman_value takes as a rejection,
// so lower-case numerals fail too.
int roman_digit(char c) {
    switch (c) {
    case 'I': return 1;
    case 'V': return 5;
    case 'X': return 10;
    case 'L': return 50;
    case 'C': return 100;
    case 'D': return 500;
    case 'M': return 1000;
    default: return 0;
    }
}

// Greedy from the largest step, the subtractive pairs included: 14 takes "X", then "IV".
std::string roman_text(int value) {
    static const struct {
        int value;
        const char* text;
    } kSteps[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                  {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string out;
    for (const auto& step : kSteps)
        for (; value >= step.value; value -= step.value) out += step.text;
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int roman_value(const std::string& text) {
    // Fifteen characters is the longest canonical numeral below 4000 (MMMDCCCLXXXVIII, 3888), so
    // longer text is rejected before parsing.
    if (text.empty() || text.size() > 15) return 0;
    int value = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const int d = roman_digit(text[k]);
        if (d == 0) return 0;
        const int next = k + 1 < text.size() ? roman_digit(text[k + 1]) : 0;
        // A digit before a larger one subtracts: "XIV" gives 10, then -1 before V, then 5, in all
        // 14.
        value += d < next ? -d : d;
    }
    // Only the canonical spelling counts, so "IIV" or "VX" are no numerals.
    return value > 0 && value < 4000 && roman_text(value) == text ? value : 0;
}

std::string definite_article(Gender gender, Case grammatical_case) {
    // Feminine takes "der" in dative and genitive and "die" otherwise; masculine and neuter differ
    // only in nominative and accusative.
    if (gender == Gender::Feminine)
        return grammatical_case == Case::Dative || grammatical_case == Case::Genitive ? "der" : "die";
    switch (grammatical_case) {
    case Case::Dative: return "dem";
    case Case::Genitive: return "des";
    case Case::Accusative: return gender == Gender::Masculine ? "den" : "das";
    case Case::Nominative: break;
    }
    return gender == Gender::Masculine ? "der" : "das";
}

Case case_after(const VVWordLists& lists, const std::string& previous) {
    // The dative list is asked first, so a word in both lists gives dative.
    if (lists.dative_words.has(previous)) return Case::Dative;
    if (lists.accusative_words.has(previous)) return Case::Accusative;
    return Case::Nominative;
}

std::optional<Gender> noun_gender(const VVWordLists& lists, const std::string& noun) {
    const std::string lower = lower_case(noun);
    std::optional<Gender> gender;
    size_t longest = 0;
    const std::pair<const VVWordLists::List*, Gender> lists_by_gender[] = {
        {&lists.feminine_endings, Gender::Feminine},
        {&lists.masculine_endings, Gender::Masculine},
        {&lists.neuter_endings, Gender::Neuter},
    };
    // Only a strictly longer ending replaces a match, so on equal length the earlier list wins, in
    // the order feminine, masculine, neuter; endings are compared as stored against the
    // lower-cased noun.
    for (const auto& [list, g] : lists_by_gender)
        for (const std::string& e : list->words)
            if (e.size() > longest && lower.size() >= e.size() &&
                lower.compare(lower.size() - e.size(), e.size(), e) == 0) {
                longest = e.size();
                gender = g;
            }
    return gender;
}

std::string indefinite_article(std::optional<Gender> gender, Case grammatical_case) {
    // Without a gender every case gives "ein".
    if (!gender) return "ein";
    if (*gender == Gender::Feminine)
        return grammatical_case == Case::Dative || grammatical_case == Case::Genitive ? "einer" : "eine";
    switch (grammatical_case) {
    case Case::Dative: return "einem";
    case Case::Genitive: return "eines";
    case Case::Accusative: return *gender == Gender::Masculine ? "einen" : "ein";
    case Case::Nominative: break;
    }
    return "ein";
}

size_t decade_suffix(const std::string& text) {
    // Longer suffixes are tried first, so "ern" is not taken as "er"; a suffix followed by a
    // further letter, ASCII or any byte from 0xC0, is part of a longer word and the next one is
    // tried: "erste" fails all three, while "er-Jahre" gives 2.
    for (const char* suffix : {"ern", "ers", "er"}) {
        const std::string s = suffix;
        if (text.compare(0, s.size(), s) != 0) continue;
        // Past the end of the text the byte is '\0', which is no letter, so "ern" alone gives 3.
        const char after = text.size() > s.size() ? text[s.size()] : '\0';
        const bool letter = (after >= 'a' && after <= 'z') || (after >= 'A' && after <= 'Z') ||
                            static_cast<unsigned char>(after) >= 0xC0;
        if (!letter) return s.size();
    }
    return 0;
}

std::optional<IsoDate> iso_date(const std::string& text) {
    if (text.size() < 10) return std::nullopt;
    // Fixed positions: digits at 0 to 3, 5 to 6 and 8 to 9, with dashes at 4 and 7.
    for (size_t k : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!is_digit(text[k])) return std::nullopt;
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    // A digit or dash right after the day makes the text no date, so "2023-05-011" fails.
    if (text.size() > 10 && (is_digit(text[10]) || text[10] == '-')) return std::nullopt;
    IsoDate date;
    // The year stays as its four digit characters; month and day are built from two digits each.
    date.year = text.substr(0, 4);
    date.month = (text[5] - '0') * 10 + (text[6] - '0');
    date.day = (text[8] - '0') * 10 + (text[9] - '0');
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
    return date;
}
