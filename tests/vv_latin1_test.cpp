#include "latin1.h"

#include <gtest/gtest.h>

namespace {

TEST(ToLatin1, ConvertsUTF8AndKeepsLatin1) {
    const std::pair<std::string, std::string> cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xFC\xDF" "e"},
        {"\xC3\x84rger \xC3\xA9t\xC3\xA9", "\xC4rger \xE9t\xE9"},
        {"\xE2\x80\x9EJa\xE2\x80\x9C \xE2\x80\x9AJa\xE2\x80\x98", "\"Ja\" 'Ja'"},
        {"3\xE2\x80\x93" "4 \xE2\x80\x94 gut", "3-4 - gut"},
        {"5\xE2\x82\xAC", "5 EUR "},
        {"Dvo\xC5\x99\xC3\xA1k \xC5\x81\xC3\xB3" "d\xC5\xBA", "Dvor\xE1k L\xF3" "dz"},
        {"\xC5\x92uvre", "OEuvre"},
        {"na\xE2\x80\xA6", "na..."},
        {"a\xE2\x80\xAF" "b", "a b"},
        {"\xEF\xBB\xBFText", "Text"},               // a byte order mark is dropped
        {"Smiley \xF0\x9F\x98\x80!", "Smiley !"},   // beyond every stand-in: dropped
        // Not UTF-8: returned byte for byte.
        {"Gr\xFC\xDF" "e", "Gr\xFC\xDF" "e"},
        {"ab\xC3", "ab\xC3"},
        {"\xC0\xAF", "\xC0\xAF"},                   // overlong
        {"\xED\xA0\x80", "\xED\xA0\x80"},           // surrogate
        {"plain ASCII", "plain ASCII"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(to_latin1(c.first), c.second) << c.first;
}

// Decomposed text (a base letter and combining marks, as macOS writes it)
// keeps its umlauts and accents; marks ISO-8859-1 cannot compose leave the
// base letter; letters beyond it become their base letters.
TEST(ToLatin1, ComposesDecomposedLettersAndKeepsBaseLetters) {
    const std::pair<std::string, std::string> cases[] = {
        {"Mu\xCC\x88ller", "M\xFCller"},
        {"A\xCC\x88rger O\xCC\x88l U\xCC\x88" "bel a\xCC\x88 o\xCC\x88", "\xC4rger \xD6l \xDC" "bel \xE4 \xF6"},
        {"Cafe\xCC\x81 e\xCC\x80 e\xCC\x82 c\xCC\xA7 n\xCC\x83 N\xCC\x83 a\xCC\x8A y\xCC\x88",
         "Caf\xE9 \xE8 \xEA \xE7 \xF1 \xD1 \xE5 \xFF"},
        {"Dvor\xCC\x8C" "a\xCC\x81k", "Dvor\xE1k"},             // caron: the base letter stays
        {"u\xCC\x88\xCC\x81", "\xFC"},                          // a second mark is left off
        {"\xCC\x88" "a", "a"},                                    // a mark without a letter
        {"Nguy\xE1\xBB\x85n \xE1\xBA\xA0 \xC7\x8E \xC6\x92", "Nguyen A a f"},
        // Signs that stand for words.
        {"3\xE2\x88\x92" "2", "3 minus 2"},
        {"5 \xE2\x80\xB0", "5  Promille "},
        {"10 \xE2\x84\x83 5 \xCE\xBCm", "10 \xB0" "C 5 \xB5m"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_latin1(c.first), c.second) << c.first;
}

}  // namespace
