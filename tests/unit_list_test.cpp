#include "unit_list.h"
#include "diag.h"
#include "sentence_lists.h"
#include "test_support.h"
#include "unit_index.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string listing(Unitlist& list) { return capture([&](FILE* f) { list.print(f); }); }

TEST(UnitlistBuild, PausesFlushTheSyllables) {
    // The first pause flushes an empty string; the second flushes "a" with
    // its nucleus at 0 and the pause as sound 3.
    TestInventory inv{"?a:.a", "a.e"};
    Soundlist sounds;
    fill_sounds(sounds, {{"pau"}, {"a"}, {"pau"}});
    Unitlist list;
    ASSERT_EQ(Build(list, sounds, inv.get()), 1);
    EXPECT_EQ(listing(list),
              "P     PAU     |     |   1.0     1\n"
              "a     ?a:    a:   &a:   0.5     2\n"
              "e       a    &a     -   0.5     2\n"
              "P     PAU     |     |   1.0     3\n");
}

TEST(UnitlistBuild, ClosuresCountAndConsonantsBetweenNucleiGoToBothSyllables) {
    // h a: _t t @ pau: "ha:t" is flushed at the schwa (sound 5, the closure
    // counts) and "t@" at the pause; the overlap on the t is trimmed from
    // the first syllable's final unit.
    TestInventory inv{"ha:.a", "a:t.e", "t@.a", "@.e"};
    Soundlist sounds;
    fill_sounds(sounds, {{"h"}, {"a:"}, {"_t"}, {"t"}, {"@"}, {"pau"}});
    Unitlist list;
    ASSERT_EQ(Build(list, sounds, inv.get()), 1);
    EXPECT_EQ(listing(list),
              "a     ha:     h   &a:   1.5     1\n"
              "e     a:t   &a:    _t   0.5     2\n"
              "a      t@    _t    &@   2.5     3\n"
              "e       @    &@     -   0.5     5\n"
              "P     PAU     |     |   1.0     6\n");
}

TEST(UnitlistBuild, ZeroDurationSoundsKeepUnitsOnTheirSounds) {
    // The same sentence with silent sounds in the middle and at the start
    // gives the same units, and the hand-over reads the levels of the
    // sounds the units cover.
    TestInventory inv{"?a:.a", "a:l.e", "ma:.a", "a:.e"};
    auto run = [&](std::initializer_list<TestSound> s, std::string& text, std::vector<Unitspec>& unit_specs) {
        Soundlist sounds;
        fill_sounds(sounds, s);
        Unitlist list;
        ASSERT_EQ(Build(list, sounds, inv.get()), 1);
        text = listing(list);
        list.reset();
        for (Unitspec u = list.next_unit(sounds); u.kind != 'x'; u = list.next_unit(sounds)) unit_specs.push_back(u);
    };
    std::string plain, silent;
    std::vector<Unitspec> plain_specs, silent_specs;
    run({{"pau", 80, 1}, {"a:", 80, 20}, {"l", 80, 30}, {"m", 80, 40}, {"a:", 80, 50}, {"pau", 80, 3}}, plain, plain_specs);
    run({{"pau", 0, 9}, {"pau", 80, 1}, {"a:", 80, 20}, {"l", 80, 30}, {"?", 0, 99}, {"pau", 0, 99}, {"m", 80, 40},
         {"a:", 80, 50}, {"pau", 80, 3}},
        silent, silent_specs);
    EXPECT_EQ(silent, plain);
    ASSERT_EQ(silent_specs.size(), plain_specs.size());
    for (size_t i = 0; i < plain_specs.size(); ++i) {
        EXPECT_EQ(silent_specs[i].name, plain_specs[i].name);
        EXPECT_FLOAT_EQ(silent_specs[i].left_level, plain_specs[i].left_level);
        EXPECT_FLOAT_EQ(silent_specs[i].right_level, plain_specs[i].right_level);
    }
    // "ma:" ends in the middle of the second a:, whose level is 50.
    ASSERT_GE(plain_specs.size(), 4u);
    EXPECT_EQ(plain_specs[3].name, "ma:");
    EXPECT_FLOAT_EQ(plain_specs[3].right_level, 50.0f);
}

TEST(UnitlistBuild, TransitionUnitReplacesAGlottalOnset) {
    // z e: a: : the vowel-initial second syllable's "?a:" is replaced by
    // the transition unit "e:a:", which takes over the first one's "e:".
    TestInventory inv{"ze:.a", "e:.e", "?a:.a", "a:.e", "e:a:.v"};
    Soundlist sounds;
    fill_sounds(sounds, {{"pau"}, {"z"}, {"e:"}, {"a:"}, {"pau"}});
    Unitlist list;
    ASSERT_EQ(Build(list, sounds, inv.get()), 1);
    EXPECT_EQ(listing(list),
              "P     PAU     |     |   1.0     1\n"
              "a     ze:     z   &e:   1.5     2\n"
              "v    e:a:   &e:   &a:   1.0     3\n"
              "e      a:   &a:     -   0.5     4\n"
              "P     PAU     |     |   1.0     5\n");
}

TEST(UnitlistBuild, GlottalSchwaUnitMergesIntoItsSuccessor) {
    TestInventory inv{"za:.a", "a:.e", "?@.a", "@.e"};
    Soundlist sounds;
    fill_sounds(sounds, {{"pau"}, {"z"}, {"a:"}, {"@"}, {"pau"}});
    Unitlist list;
    ASSERT_EQ(Build(list, sounds, inv.get()), 1);
    EXPECT_EQ(listing(list),
              "P     PAU     |     |   1.0     1\n"
              "a     za:     z   &a:   1.5     2\n"
              "e      a:   &a:     -   0.5     3\n"
              "e       @     @     -   1.0     4\n"
              "P     PAU     |     |   1.0     5\n");
}

TEST(UnitlistBuild, ConsonantConsonantUnitBetweenSyllables) {
    // a: l m a: : "lm" goes between "a:l" and "ma:", each giving up half a sound.
    TestInventory inv{"?a:.a", "a:l.e", "ma:.a", "a:.e", "lm.k"};
    Soundlist sounds;
    fill_sounds(sounds, {{"pau"}, {"a:"}, {"l"}, {"m"}, {"a:"}, {"pau"}});
    Unitlist list;
    ASSERT_EQ(Build(list, sounds, inv.get()), 1);
    EXPECT_EQ(listing(list),
              "P     PAU     |     |   1.0     1\n"
              "a     ?a:    a:   &a:   0.5     2\n"
              "e     a:l   &a:    &l   1.0     2\n"
              "k      lm    &l    &m   1.0     3\n"
              "a     ma:    &m   &a:   1.0     4\n"
              "e      a:   &a:     -   0.5     5\n"
              "P     PAU     |     |   1.0     6\n");
}

TEST(UnitlistBuild, NoConsonantUnitJoinsASoundToItself) {
    // After the pause the sound that follows is the onset's own n: "nn" stays out.
    TestInventory inv{"na:.a", "a:.e", "nn.k"};
    Soundlist sounds;
    fill_sounds(sounds, {{"pau"}, {"n"}, {"a:"}, {"pau"}});
    Unitlist list;
    ASSERT_EQ(Build(list, sounds, inv.get()), 1);
    EXPECT_EQ(listing(list),
              "P     PAU     |     |   1.0     1\n"
              "a     na:     n   &a:   1.5     2\n"
              "e      a:   &a:     -   0.5     3\n"
              "P     PAU     |     |   1.0     4\n");
}

TEST(UnitlistBuild, PendingConsonantsWithoutNucleusSelectNothing) {
    TestInventory inv{"?a:.a", "a.e"};
    Soundlist sounds;
    fill_sounds(sounds, {{"pau"}, {"s"}, {"t"}, {"pau"}});
    Unitlist list;
    LogCapture log;
    ASSERT_EQ(Build(list, sounds, inv.get()), 1);
    EXPECT_EQ(listing(list), "P     PAU     |     |   1.0     1\nP     PAU     |     |   1.0     4\n");
    EXPECT_NE(log.text().find("Build_sce: no nucleus in st, no units"), std::string::npos);
}

// A run of sounds longer than any syllable (a spelled-out address) is taken
// in pieces; the sentence keeps its units before and after it.
TEST(UnitlistBuild, OverlongSyllableStringIsTakenInPieces) {
    TestInventory inv{"?a:.a", "a.e"};
    Soundlist sounds;
    fill_sounds(sounds, {{"pau"}, {"a"}});
    for (int i = 0; i < 29; ++i) fill_sounds(sounds, {{"s"}});
    fill_sounds(sounds, {{"a"}, {"pau"}});
    Unitlist list;
    LogCapture log;
    ASSERT_EQ(Build(list, sounds, inv.get()), 1);
    EXPECT_NE(log.text().find("Error during syndata handling (Build) : Syllable nucleus string too long"),
              std::string::npos);
    const std::vector<Unitinfo> units = list.units();
    ASSERT_GE(units.size(), 3u);
    EXPECT_EQ(units.front().name, "PAU");
    EXPECT_EQ(units.back().name, "PAU");
}

TEST(UnitlistBuild, DumpsAboveLevelTwo) {
    DebugLevel level(3);
    TestInventory inv{"?a:.a", "a.e"};
    Soundlist sounds;
    fill_sounds(sounds, {{"pau"}, {"a"}, {"pau"}});
    Unitlist list;
    LogCapture log;
    ASSERT_EQ(Build(list, sounds, inv.get()), 1);
    EXPECT_NE(log.text().find("P     PAU     |     |   1.0     3\n"), std::string::npos);
    EXPECT_NE(log.text().find("a->f 1 add 1.000000\n"), std::string::npos);
}

// The hand-over of units to the concatenation.
class NextUnit : public testing::Test {
protected:
    void SetUp() override {
        fill_sounds(sounds, {{"pau", 120, 5, 0}, {"t", 80, 12, 45}, {"a:", 80, 14, 45}, {"t", 80, 16, 45},
                             {"@", 80, 30, 10}, {"pau", 90, -2, 0}});
    }
    Unitspec only(const Unitinfo& u) {
        Unitlist list;
        list.append(u);
        list.reset();
        return list.next_unit(sounds);
    }
    Soundlist sounds;
};

TEST_F(NextUnit, PauseAccentAndSmoothing) {
    Unitspec loud = only(unit("PAU", 'P', "|", "|", 1, 1));
    EXPECT_EQ(loud.kind, 'P');
    EXPECT_EQ(loud.name, "PAU");
    EXPECT_FLOAT_EQ(loud.duration, 120.0f);
    EXPECT_EQ(loud.accent, 2);
    EXPECT_EQ(loud.smoothing_count, 2);
    EXPECT_EQ(loud.left_border, "");
    EXPECT_FLOAT_EQ(loud.left_level, 0.0f);
    Unitspec soft = only(unit("PAU", 'P', "|", "|", 1, 6));
    EXPECT_EQ(soft.accent, -2);
    EXPECT_EQ(soft.smoothing_count, 0);
    EXPECT_FLOAT_EQ(soft.duration, 90.0f);
}

TEST_F(NextUnit, RightBorderOfARepeatedSoundGetsTwo) {
    struct Case {
        Unitinfo u;
        std::string right;
    } cases[] = {
        {unit("a:ta:", 'v', "&a:", "&a:", 3, 3), "&a:2"},
        {unit("tat", 'a', "_t", "_t", 3, 2), "_t2"},   // equal to the left border
        {unit("tat", 'a', "&a", "_t", 3, 2), "_t2"},   // the name's first sound again
        {unit("t0at", 'a', "&a", "_t", 3, 2), "_t"},   // a devoiced first sound is another one
        {unit("ta:", 'a', "_t", "&a:", 2.5, 2), "&a:"},
        {unit("a:t", 'e', "&a:", "-", 2.5, 3), "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(only(c.u).right_border, c.right) << c.u.name;
}

TEST_F(NextUnit, LevelsAccentAndSmoothingOfAUnit) {
    Unitspec ta = only(unit("ta:", 'a', "_t", "&a:", 2.5f, 2));
    EXPECT_EQ(ta.kind, 'a');
    EXPECT_FLOAT_EQ(ta.duration, 1.0f);
    EXPECT_FLOAT_EQ(ta.left_level, -1.0f);
    EXPECT_FLOAT_EQ(ta.right_level, 16.0f);  // the sound at 2 + 2.5, truncated
    EXPECT_EQ(ta.smoothing_count, 1);
    EXPECT_EQ(ta.accent, 4);
    Unitspec at = only(unit("a:t", 'e', "&a:", "-", 2.5f, 3));
    EXPECT_FLOAT_EQ(at.left_level, 14.0f);
    EXPECT_FLOAT_EQ(at.right_level, -1.0f);
    EXPECT_EQ(at.smoothing_count, 0);
    // Neither border in a sound's middle: a schwa's level above 10 travels
    // as a negative left level.
    Unitspec schwa = only(unit("t@", 'a', "_t", "-", 3, 3));
    EXPECT_FLOAT_EQ(schwa.left_level, -130.0f);
    EXPECT_FLOAT_EQ(schwa.right_level, -1.0f);
}

TEST_F(NextUnit, EndAndUnitsPastTheSoundsGiveNoMoreUnits) {
    Unitlist empty;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(empty.next_unit(sounds).kind, 'x');

    Unitlist list;
    list.append(unit("ta:", 'a', "_t", "&a:", 2.5f, 2));
    list.append(unit("a:t", 'e', "&a:", "-", 2.5f, 40));
    list.reset();
    EXPECT_EQ(list.next_unit(sounds).name, "ta:");
    EXPECT_EQ(list.next_unit(sounds).kind, 'x');  // sound 40 is past the end: the list stays
    ASSERT_EQ(list.units().size(), 1u);
    EXPECT_EQ(list.current()->name, "a:t");
}

}  // namespace
