#include "phonemes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

TEST(PhonemeScanner, TakesTheLongestSymbol) {
    struct Case {
        const char* text;
        int code;
        int advance;
    };
    const Case cases[] = {
        {"aI", 65, 2}, {"a:", 49, 2}, {"a", 42, 1}, {"_p", 9, 2}, {"_b0", 11, 3},
        {"=6", 75, 2}, {"Q", -1, 0},  {"", -1, 0},  {"9~", 86, 2}, {"@:", 74, 2},
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        EXPECT_EQ(scan_phoneme(p), c.code) << c.text;
        EXPECT_EQ(p - c.text, c.advance) << c.text;
    }
    const char* p = "E:6";
    EXPECT_EQ(scan_phoneme(p), 54);
    EXPECT_EQ(scan_phoneme(p), 25);
    EXPECT_EQ(*p, '\0');
}

// Every symbol followed by every symbol's first characters: the scanner
// takes the longest symbol the text starts with, the lowest code among
// equally long ones.
TEST(PhonemeScanner, AgreesWithTheLongestPrefixOfTheWholeTable) {
    for (int a = 0; a < PHONEME_COUNT; ++a) {
        for (int b = 0; b < PHONEME_COUNT; ++b) {
            const std::string text = std::string(phoneme_symbols[a].symbol) + phoneme_symbols[b].symbol;
            int want = -1;
            size_t want_length = 0;
            for (int i = 0; i < PHONEME_COUNT; ++i) {
                const size_t n = std::strlen(phoneme_symbols[i].symbol);
                if (n > want_length && text.compare(0, n, phoneme_symbols[i].symbol) == 0) {
                    want = i;
                    want_length = n;
                }
            }
            const char* p = text.c_str();
            ASSERT_EQ(scan_phoneme(p), want) << text;
            ASSERT_EQ(static_cast<size_t>(p - text.c_str()), want_length) << text;
        }
    }
}

TEST(PhonemeTable, EverySymbolOnceAndFoundExactly) {
    std::set<std::string> seen;
    for (int i = 0; i < PHONEME_COUNT; ++i) {
        const Phoneme& p = phoneme_symbols[i];
        EXPECT_GT(std::strlen(p.symbol), 0u) << i;
        EXPECT_TRUE(seen.insert(p.symbol).second) << p.symbol;
        EXPECT_EQ(find_phoneme(p.symbol), &p) << p.symbol;
    }
    EXPECT_EQ(find_phoneme("pau"), nullptr);
    EXPECT_EQ(find_phoneme(""), nullptr);
    EXPECT_EQ(find_phoneme("a:x"), nullptr);
    // One character that no symbol is, alone or first of longer ones.
    for (const char* name : {"A", "_", "=", "<", "aa", "_x"}) EXPECT_EQ(find_phoneme(name), nullptr) << name;
    EXPECT_EQ(find_phoneme(nullptr), nullptr);
}

TEST(PhonemeTable, ClosuresFollowTheirPlosives) {
    for (int i = 0; i < kClosureCount; ++i) {
        const Phoneme& closure = phoneme_symbols[i + kClosureCount];
        EXPECT_EQ(std::string("_") + phoneme_symbols[i].symbol, closure.symbol) << i;
        EXPECT_STREQ(closure.plain, phoneme_symbols[i].plain) << i;
        EXPECT_EQ(closure.features.consonant_type, 4) << closure.symbol;
    }
}

// Devoicing and nasal marks, closures and syllabic consonants have a plain
// spelling of their own; every other symbol is its own plain form.
TEST(PhonemeTable, PlainFormsDropOnlyTheMarks) {
    for (const Phoneme& p : phoneme_symbols) {
        const char* s = p.symbol;
        if (std::strchr("_=", s[0]) || std::strchr("0+", s[std::strlen(s) - 1]) || !std::strcmp(s, "R") ||
            !std::strcmp(s, "@:"))
            EXPECT_STRNE(s, p.plain) << s;
        else
            EXPECT_STREQ(s, p.plain) << s;
    }
}

// The bridges belong to the MBROLA sound, so symbols sharing one share them.
TEST(PhonemeTable, OneMbrolaNameOneBridge) {
    std::map<std::string, std::pair<char, char>> bridges;
    for (const Phoneme& p : phoneme_symbols) {
        const auto b = std::make_pair(p.bridge_after, p.bridge_before);
        const auto it = bridges.emplace(p.mbrola, b).first;
        EXPECT_EQ(it->second, b) << p.symbol << " as " << p.mbrola;
    }
}

TEST(PhonemeTable, VowelSoundsBeginAsVowelSymbols) {
    for (const char* name : {"a", "a:", "aI", "@", "=n", "2:", "E+", "y"}) EXPECT_TRUE(is_vowel_sound(name)) << name;
    for (const char* name : {"6", "<i", "pau", "_t", "?", "R", "", "-"}) EXPECT_FALSE(is_vowel_sound(name)) << name;
    EXPECT_FALSE(is_vowel_sound(nullptr));
    for (const Phoneme& p : phoneme_symbols) EXPECT_EQ(is_vowel_sound(p.symbol), p.features.vowel == 1) << p.symbol;
}

}  // namespace

// The unit selection reads its consonant and vowel classes by a sound's
// first character; a row of the class table out of step with the phoneme
// table would move a class to another sound.
TEST(PhonemeTable, ClassesByFirstCharacter) {
    constexpr Place none = Place::none, lab = Place::labial, cor = Place::coronal, dor = Place::dorsal;
    struct {
        char c;
        const char* classes;  // v vowel, F full vowel, r rounded, u unrounded, t tense, P plosive,
                              // b voiced plosive, p voiceless plosive, f fricative, s voiceless fricative
        Place place;
    } const cases[] = {
        {'p', "Pp", lab},  {'b', "Pb", lab},  {'g', "Pb", dor},  {'m', "", lab},   {'N', "", dor},
        {'R', "", dor},    {'l', "", cor},    {'S', "fs", cor},  {'z', "f", cor},  {'j', "f", dor},
        {'C', "fs", dor},  {'x', "fs", dor},  {'h', "", none},   {'6', "", none},  {'?', "", none},
        {'o', "vFrt", none}, {'2', "vFrt", none}, {'e', "vFut", none}, {'O', "vFr", none},
        {'U', "vFr", none}, {'a', "vFu", none}, {'E', "vFu", none}, {'@', "vu", none}, {'=', "vu", none},
        {'_', "", none},   {'<', "", none},   {'A', "", none},   {'\0', "", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.c));
        const SymbolStart& s = symbol_start(c.c);
        const std::string want = c.classes;
        auto has = [&want](char k) { return want.find(k) != std::string::npos; };
        EXPECT_EQ(s.vowel, has('v'));
        EXPECT_EQ(s.full_vowel, has('F'));
        EXPECT_EQ(s.rounded, has('r'));
        EXPECT_EQ(s.unrounded, has('u'));
        EXPECT_EQ(s.tense, has('t'));
        EXPECT_EQ(s.plosive, has('P'));
        EXPECT_EQ(s.voiced_plosive, has('b'));
        EXPECT_EQ(s.voiceless_plosive, has('p'));
        EXPECT_EQ(s.fricative, has('f'));
        EXPECT_EQ(s.voiceless_fricative, has('s'));
        EXPECT_EQ(s.place, c.place);
    }
}
