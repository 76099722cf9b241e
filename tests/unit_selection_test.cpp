#include "unit_selection.h"
#include "diag.h"
#include "test_support.h"
#include "unit_index.h"
#include "unit_list.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Expected {
    std::string name;
    char kind;
    std::string left, right;
    float length;
    int first;
};

void expect_units(Unitlist& list, const std::vector<Expected>& want) {
    std::vector<Unitinfo> got = list.units();
    ASSERT_EQ(got.size(), want.size()) << capture([&](FILE* f) { list.print(f); });
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("unit " + std::to_string(i) + " " + got[i].name);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].left_border, want[i].left);
        EXPECT_EQ(got[i].right_border, want[i].right);
        EXPECT_FLOAT_EQ(got[i].length, want[i].length);
        EXPECT_EQ(got[i].first_sound, want[i].first);
    }
}

Unitinfo bordered(const std::string& name, const std::string& left, const std::string& right) {
    Unitinfo u;
    u.name = name;
    u.left_border = left;
    u.right_border = right;
    return u;
}

TEST(PhonemeHelpers, ClassesOrderAndCounts) {
    EXPECT_EQ(voiceless_class('z'), 't');
    EXPECT_EQ(voiceless_class('b'), 'p');
    EXPECT_EQ(voiceless_class('R'), 'k');
    EXPECT_EQ(voiceless_class('a'), 'a');
    EXPECT_EQ(voiceless_class('\0'), '\0');
    EXPECT_EQ(voiced_class('C'), 'g');
    EXPECT_EQ(voiced_class('s'), 'd');
    EXPECT_EQ(voiced_class('\0'), '\0');
    EXPECT_EQ(consonant_index('b'), 0);
    EXPECT_EQ(consonant_index('X'), 22);
    EXPECT_EQ(consonant_index('6'), 21);
    EXPECT_EQ(consonant_index('a'), -1);
    EXPECT_EQ(consonant_index('\0'), -1);
    EXPECT_EQ(count_phonemes("aI"), 1);
    EXPECT_EQ(count_phonemes(""), 0);
    EXPECT_EQ(count_phonemes("b0a:Q"), 2);  // stops at the first position that is no symbol
    EXPECT_EQ(count_sounds("ta:t"), 5);      // two closures
    EXPECT_EQ(count_sounds_to("ta:", "&a:"), 1);
    EXPECT_EQ(count_sounds_to("ta:", "_t"), 0);
}

TEST(Borders, FirstAndLastSound) {
    EXPECT_EQ(first_sound("ta:", 0, false), "_t");
    EXPECT_EQ(first_sound("ta:", 1, true), "&a:");
    EXPECT_EQ(first_sound("b0a:", 0, false), "_b0");
    EXPECT_EQ(last_sound("ta:", 0, false), "-");
    EXPECT_EQ(last_sound("bRa:", 2, true), "&R");
    EXPECT_EQ(last_sound("bRa:", 1, false), "a:");
    // Outside the name's phonemes there is no border, never a read past it.
    EXPECT_EQ(first_sound("ta:", 5, false), "");
    EXPECT_EQ(last_sound("ta:", 7, true), "");
}

TEST(Borders, UnitSoundCount) {
    struct Case {
        Unitinfo u;
        float length;
    } cases[] = {
        {bordered("ta:", "_t", "&a:"), 2.5f},  // closure, burst, half the vowel
        {bordered("a:t", "&a:", "-"), 2.5f},   // half the vowel, closure, burst
        {bordered("skle:", "s", "&l"), 3.5f},
        {bordered("klo:", "&l", "&o:"), 1.0f},
        {bordered("Ek", "_k", "-"), 2.0f},
        {bordered("?a:", "a:", "&a:"), 0.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(unit_sound_count(c.u), c.length) << c.u.name;

    LogCapture log;
    EXPECT_FLOAT_EQ(unit_sound_count(bordered("ta:", "_t", "&o:")), 0.0f);
    EXPECT_FLOAT_EQ(unit_sound_count(bordered("ta:", "&m", "-")), 0.0f);
    EXPECT_FLOAT_EQ(unit_sound_count(bordered("ta:", "", "-")), 0.0f);
    EXPECT_NE(log.text().find("right border &o: not in unit ta:"), std::string::npos);
    EXPECT_NE(log.text().find("left border &m not in unit ta:"), std::string::npos);
}

TEST(ClusterFallback, TableEntryByClusterAndRounding) {
    // No unrounded entry begins with "skl" and a rounded vowel: the last
    // unrounded one stands in.
    EXPECT_STREQ(find_cluster_unit("sklo:", 'k'), "skle:");
    EXPECT_STREQ(find_cluster_unit("skla:", 'k'), "skla:");
    EXPECT_STREQ(find_cluster_unit("pfu:", 'f'), "pfu:");
    EXPECT_STREQ(find_cluster_unit("pfa", 'f'), "pfi:");
    EXPECT_STREQ(find_cluster_unit("g0nU", 'n'), "gnU");  // '0' is dropped from the syllable
    EXPECT_EQ(find_cluster_unit("mla:", 'l'), nullptr);
    EXPECT_EQ(find_cluster_unit("sklo:", 'x'), nullptr);
    // A consonant at the very start has nothing before it to stand in for.
    EXPECT_EQ(find_cluster_unit("klo:", 'k'), nullptr);
    EXPECT_EQ(find_cluster_unit("", 'k'), nullptr);
}

// Build_sce on one syllable string against a small inventory.
class Syllable : public testing::Test {
protected:
    void select(std::initializer_list<std::string> units, const std::string& s, int nucleus, int next_sound) {
        TestInventory inv(units);
        Build_sce(list, s, nucleus, next_sound, inv.get());
    }
    Unitlist list;
};

TEST_F(Syllable, OnsetNucleusAndCoda) {
    // h a: _t t: the initial unit ends in the vowel's middle, the final one
    // takes it from there.
    select({"ha:.a", "a:t.e"}, "ha:t", 1, 5);
    expect_units(list, {{"ha:", 'a', "h", "&a:", 1.5f, 1}, {"a:t", 'e', "&a:", "-", 2.5f, 2}});
}

TEST_F(Syllable, VowelInitialSyllableTakesTheGlottalUnitFromItsVowel) {
    select({"?a:.a", "a:t.e"}, "a:t", 0, 4);
    expect_units(list, {{"?a:", 'a', "a:", "&a:", 0.5f, 1}, {"a:t", 'e', "&a:", "-", 2.5f, 1}});
}

TEST_F(Syllable, TenseVowelIsLookedUpLongAndTheCodaAsSuffix) {
    // o without length mark: initial "mo:", final "o:" (K = +1), then the
    // coda consonant as a suffix unit after the class letter U.
    select({"mo:.a", "o:.e", "Ut.s"}, "mot", 1, 5);
    expect_units(list, {{"mo:", 'a', "m", "&o:", 1.5f, 1}, {"o:", 'e', "&o:", "-", 0.5f, 2}, {"Ut", 's', "_t", "-", 2.0f, 3}});
}

TEST_F(Syllable, PrefixUnitThenSuffixUnits) {
    select({"b@.p", "Ek.s", "b@.a", "@k.e"}, "b@k", 1, 7);
    expect_units(list, {{"b@", 'p', "_b", "-", 3.0f, 2}, {"Ek", 's', "_k", "-", 2.0f, 5}});
}

TEST_F(Syllable, MissingPrefixUnitFallsBackToTheDemisyllables) {
    LogCapture log;
    select({"b@.a", "@k.e"}, "b@k", 1, 7);
    expect_units(list, {{"b@", 'a', "_b", "&@", 2.5f, 2}, {"@k", 'e', "&@", "-", 2.5f, 4}});
    EXPECT_NE(log.text().find("(build_sce) : unit 'p' not found"), std::string::npos);
}

TEST_F(Syllable, ClusterFallbackForAMissingOnset) {
    // No 'a' unit starts at s: "skle:" stands in for the cluster, "klo:"
    // follows from the middle of its l.
    select({"klo:.a", "skle:.a", "o:.e"}, "sklo:", 3, 11);
    expect_units(list, {{"skle:", 'a', "s", "&l", 3.5f, 6}, {"klo:", 'a', "&l", "&o:", 1.0f, 9}, {"o:", 'e', "&o:", "-", 0.5f, 10}});
}

TEST_F(Syllable, InitialUnitFoundInPartLeavesTheFinalUnitOnTheNucleus) {
    // Only "kl" of "kla:" exists: it ends in l, and the final unit still
    // starts at the vowel (sound 4 after _k k l), not where "kl" ends.
    select({"kl.a", "a:.e"}, "kla:", 2, 5);
    expect_units(list, {{"kl", 'a', "_k", "&l", 2.5f, 1}, {"a:", 'e', "&a:", "-", 0.5f, 4}});
}

TEST_F(Syllable, GlideBeforeTheVowelAsALongVowelAndTwoHalfUnits) {
    // ts<io:n without such an onset unit: "tsi:" stands in, then half an
    // "i:" and half a glottal "?o:" lead to the vowel.
    select({"tsi:.a", "o:n.e"}, "ts<io:n", 4, 7);
    expect_units(list, {{"tsi:", 'a', "_t", "&i:", 3.5f, 1},
                        {"i:", 'e', "&i:", "-", 0.5f, 4},
                        {"?o:", 'a', "o:", "&o:", 0.5f, 5},
                        {"o:n", 'e', "&o:", "-", 1.5f, 5}});
}

TEST_F(Syllable, MissingFinalUnitKeepsTheInitialAndStops) {
    LogCapture log;
    select({"ha:.a", "Et.s"}, "ha:t", 1, 5);
    expect_units(list, {{"ha:", 'a', "h", "&a:", 1.5f, 1}});
    EXPECT_NE(log.text().find("(Build_sce) : unit 'e' not found"), std::string::npos);
}

TEST_F(Syllable, MissingInitialUnitSelectsNothing) {
    LogCapture log;
    select({"a:t.e"}, "ha:t", 1, 5);
    EXPECT_EQ(list.count(), 0);
    EXPECT_NE(log.text().find("(Build_sce) : unit 'a' not found"), std::string::npos);
}

TEST_F(Syllable, SyllabicConsonantUnit) {
    select({"b=n.l"}, "b=n", 1, 5);
    expect_units(list, {{"b=n", 'l', "_b", "-", 3.0f, 2}});
}

TEST_F(Syllable, MissingSyllabicConsonantGoesOnWithASchwa) {
    LogCapture log;
    select({"b@.a", "@n.e"}, "b=n", 1, 5);
    // The final unit counts one sound less: the schwa is not in the sentence.
    expect_units(list, {{"b@", 'a', "_b", "&@", 2.5f, 2}, {"@n", 'e', "&@", "-", 0.5f, 4}});
    EXPECT_NE(log.text().find("Warning in Build_sce: unit 'l' not found b=n b=n"), std::string::npos);
}

TEST_F(Syllable, FinalUnitOfAMissingSyllabicConsonantNeverGoesBelowNothing) {
    LogCapture log;
    select({"b@.a", "@.e"}, "b=n", 1, 5);
    expect_units(list, {{"b@", 'a', "_b", "&@", 2.5f, 2}, {"@", 'e', "&@", "-", 0.0f, 4}});
}

TEST_F(Syllable, DevoicedOnsetLooksForItsSubstitute) {
    // z0 at the start: "tsa:" stands in, and its t is not part of the border.
    select({"tsa:.a", "a:.e"}, "z0a:", 2, 3);
    expect_units(list, {{"tsa:", 'a', "s", "&a:", 1.5f, 1}, {"a:", 'e', "&a:", "-", 0.5f, 2}});
}

TEST_F(Syllable, FaultyCallsSelectNothing) {
    LogCapture log;
    select({"ha:.a", "a:t.e"}, "st", -1, 3);  // consonants before a pause, no nucleus
    select({"ha:.a", "a:t.e"}, "", 0, 3);
    select({"ha:.a", "a:t.e"}, std::string(30, 'h') + "a:", 30, 40);
    EXPECT_EQ(list.count(), 0);
    EXPECT_NE(log.text().find("Build_sce: no nucleus in st, no units"), std::string::npos);
    EXPECT_NE(log.text().find("Syllable nucleus string too long"), std::string::npos);
}

TEST_F(Syllable, SuffixUnitThatCoversNothingEndsTheSearch) {
    // A one-letter suffix unit would never move the search on.
    LogCapture log;
    select({"b@.p", "E.s"}, "b@k", 1, 7);
    expect_units(list, {{"b@", 'p', "_b", "-", 3.0f, 2}});
    EXPECT_NE(log.text().find("suffix unit E covers nothing of Ek"), std::string::npos);
}

TEST_F(Syllable, LastUnitWithoutTheNucleusGetsNoSuffixes) {
    // Only "b" of "b@k" is a prefix unit: the suffix search has no nucleus to start from.
    LogCapture log;
    select({"b.p", "Ek.s"}, "b@k", 1, 7);
    expect_units(list, {{"b", 'p', "_b", "-", 2.0f, 2}});
    EXPECT_NE(log.text().find("Build_sce: b holds no nucleus @, no suffix units"), std::string::npos);
}

TEST_F(Syllable, TracesAboveLevelOne) {
    DebugLevel level(2);
    LogCapture log;
    select({"ha:.a", "a:t.e"}, "ha:t", 1, 5);
    const std::string text = log.text();
    EXPECT_NE(text.find("sce: ha:t with sk 1\n"), std::string::npos);
    EXPECT_NE(text.find("ui: ha: a 1 as ahs\n"), std::string::npos);
    EXPECT_NE(text.find("ui: a:t e 2 as ehs\n"), std::string::npos);
}

}  // namespace
