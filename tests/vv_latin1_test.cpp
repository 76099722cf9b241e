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

}  // namespace
