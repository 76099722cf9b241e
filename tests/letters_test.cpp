/*
 * Checks the single-byte letter helpers: four upper-casing and accent maps on a table of inputs,
 * the sizes and membership tests of the letter sets, and string reversal and duplication. The
 * tests call only free functions and share no state.
 */
#include "letters.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(Letters, UpperCasingMaps) {
    struct Case {
        unsigned char in, upper, plain, accented, stripped;
    };
    // One row per input, giving its expected result under each map: the a umlaut keeps its accent
    // under to_upper_char but loses it under to_upper_plain, the e acute keeps it only under
    // to_upper_accented, and '_' becomes a blank under all four.
    const Case cases[] = {
        {'a', 'A', 'A', 'A', 'a'},
        {'_', ' ', ' ', ' ', ' '},
        {0xEC /* i grave */, 'I', 'I', 0xEC, 'i'},
        {0xDF /* sharp s */, 'S', 'S', 'S', 's'},
        {0xE4 /* a umlaut */, 0xC4, 'A', 0xC4, 'a'},
        {0xC4 /* A umlaut */, 0xC4, 'A', 0xC4, 'A'},
        {0xE9 /* e acute */, 'E', 'E', 0xC9, 'e'},
        {0xF1 /* n tilde */, 'N', 'N', 0xD1, 'n'},
        {0xD1 /* N tilde */, 'N', 'N', 0xD1, 'N'},
        {0xFC /* u umlaut */, 0xDC, 'U', 0xDC, 'u'},
        {'7', '7', '7', '7', '7'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_upper_char(c.in), c.upper) << int(c.in);
        EXPECT_EQ(to_upper_plain(c.in), c.plain) << int(c.in);
        EXPECT_EQ(to_upper_accented(c.in), c.accented) << int(c.in);
        EXPECT_EQ(strip_accent(c.in), c.stripped) << int(c.in);
    }
}

TEST(Letters, SetsHaveTheirSizesAndMembers) {
    EXPECT_EQ(std::strlen(lower_letters), 47u);
    EXPECT_EQ(std::strlen(upper_letters), 29u);
    EXPECT_EQ(std::strlen(consonant_letters), 43u);
    EXPECT_EQ(std::strlen(vowel_letters), 33u);
    EXPECT_TRUE(is_lower_letter(0xDF));
    EXPECT_TRUE(is_lower_letter(0xD1));  // the capital N tilde counts as lower
    EXPECT_FALSE(is_upper_letter(0xC9));
    EXPECT_TRUE(is_vowel_letter('y'));
    EXPECT_TRUE(is_consonant_letter(0xDF));
    EXPECT_FALSE(is_letter('1'));
}

TEST(Letters, ReverseAndDuplicate) {
    char s[] = "abc";
    EXPECT_STREQ(reverse_in_place(s), "cba");
    char e[] = "";
    EXPECT_STREQ(reverse_in_place(e), "");
    EXPECT_EQ(reverse_in_place(nullptr), nullptr);
    // The copy belongs to the caller and must be freed with delete[].
    char* d = dup_string("Wort");
    EXPECT_STREQ(d, "Wort");
    delete[] d;
}

}  // namespace
