#include "alignment.h"
#include "diag.h"
#include "sentence_lists.h"
#include "test_support.h"
#include "unit_index.h"
#include "unit_list.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

std::string text(const std::vector<Unitinfo>& units) {
    Unitlist list;
    list.assign(units);
    return capture([&](FILE* f) { list.print(f); });
}

// The units after alignment over the given sounds and inventory.
std::string align(std::initializer_list<TestSound> s, std::vector<Unitinfo> units, TestInventory& inv) {
    Soundlist sounds;
    fill_sounds(sounds, s);
    UnitSounds map(sounds);
    Fill_Unit(units, map, inv.lookup());
    return text(units);
}

TEST(ClusterTable, CellsByKind) {
    std::map<std::string, int> kinds;
    for (int r = 0; r < kClusterRows; ++r)
        for (int c = 0; c < kClusterColumns; ++c) {
            const std::string cell = cluster_unit(r, c);
            const size_t dot = cell.rfind('.');
            kinds[dot == std::string::npos ? cell : cell.substr(dot + 1)]++;
        }
    EXPECT_EQ(kinds["k"], 231);
    EXPECT_EQ(kinds["s"], 94);
    EXPECT_EQ(kinds["e"], 77);
    EXPECT_EQ(kinds["a"], 67);
    EXPECT_EQ(kinds["l"], 16);
    EXPECT_EQ(kinds["-"], 20);
    EXPECT_EQ(kinds[""], 1);
    EXPECT_STREQ(cluster_unit(consonant_index('m'), consonant_index('n')), "mn.k");
    EXPECT_STREQ(cluster_unit(consonant_index('b'), consonant_index('X')), "bd.k");
    EXPECT_STREQ(cluster_unit(consonant_index('h'), consonant_index('6')), "ha:.a");
    EXPECT_STREQ(cluster_unit(consonant_index('6'), consonant_index('X')), "");
    EXPECT_STREQ(cluster_unit(consonant_index('l'), consonant_index('n')), "@ln.e");
    EXPECT_EQ(cluster_unit(22, 0), nullptr);
    EXPECT_EQ(cluster_unit(0, 23), nullptr);
}

TEST(Alignment, NeighboursThatMeetStayAsTheyAre) {
    TestInventory inv{"mn.k"};
    const std::vector<Unitinfo> units = {unit("ha:", 'a', "h", "&a:", 1.5f, 1), unit("a:t", 'e', "&a:", "-", 2.5f, 2),
                                         unit("PAU", 'P', "|", "|", 1, 5)};
    EXPECT_EQ(align({{"h"}, {"a:"}, {"_t"}, {"t"}, {"pau"}}, units, inv), text(units));
}

TEST(Alignment, GapAfterAVowelIsFilledByAClusterUnit) {
    // Gap text a:mn: the filling starts at m without splitting the unit
    // before; "mn" ends in the middle of n, so the unit after starts there.
    TestInventory inv{"mn.k"};
    EXPECT_EQ(align({{"pau"}, {"a:"}, {"m"}, {"n"}, {"a"}, {"pau"}},
                    {unit("PAU", 'P', "|", "|", 1, 1), unit("?a:", 'a', "a:", "-", 1, 2), unit("na", 'a', "n", "&a", 1.5f, 4)},
                    inv),
              "P     PAU     |     |   1.0     1\n"
              "a     ?a:    a:     -   1.0     2\n"
              "k      mn     m    &n   1.5     3\n"
              "a      na    &n    &a   1.0     4\n");
}

TEST(Alignment, NoUnitBeforeVocalicR) {
    // l6 has the cell "-": nothing goes between them, and the filling goes
    // on after the 6, with a unit that starts in the middle of m.
    TestInventory inv{"mn.k", "l6.k"};
    EXPECT_EQ(align({{"pau"}, {"a:"}, {"l"}, {"6"}, {"m"}, {"n"}, {"a"}, {"pau"}},
                    {unit("PAU", 'P', "|", "|", 1, 1), unit("?a:", 'a', "a:", "-", 1, 2), unit("na", 'a', "n", "&a", 1.5f, 6)},
                    inv),
              "P     PAU     |     |   1.0     1\n"
              "a     ?a:    a:    &m   0.5     2\n"
              "k      mn    &m    &n   1.0     2\n"
              "a      na    &n    &a   1.0     6\n");
}

TEST(Alignment, GapAfterAPlosiveTakesItsClosureAndGoesOnInTheMiddleOfSounds) {
    // h a _t t | s | l a: "hat" gives up its t from the closure on to "Ets",
    // which ends in the middle of s; "slE:" goes on from there to the
    // middle of l, where "la" now starts.
    TestInventory inv{"Ets.s", "slE:.a"};
    EXPECT_EQ(align({{"pau"}, {"h"}, {"a"}, {"_t"}, {"t"}, {"s"}, {"l"}, {"a"}, {"pau"}},
                    {unit("PAU", 'P', "|", "|", 1, 1), unit("hat", 'e', "h", "-", 4, 2), unit("la", 'a', "l", "&a", 1.5f, 7),
                     unit("a", 'e', "&a", "-", 0.5f, 8), unit("PAU", 'P', "|", "|", 1, 9)},
                    inv),
              "P     PAU     |     |   1.0     1\n"
              "e     hat     h    _t   2.0     2\n"
              "s     Ets    _t    &s   2.5     4\n"
              "a    slE:    &s    &l   1.0     6\n"
              "a      la    &l    &a   1.0     7\n"
              "e       a    &a     -   0.5     8\n"
              "P     PAU     |     |   1.0     9\n");
}

TEST(Alignment, UnitInsideTheOverlapIsRemoved) {
    TestInventory inv{"mn.k"};
    EXPECT_EQ(align({{"h"}, {"a:"}, {"l"}, {"t"}, {"pau"}},
                    {unit("ha:", 'a', "h", "-", 1, 1), unit("a:", 'e', "a:", "-", 1, 2), unit("a:l", 'e', "a:", "-", 2, 2),
                     unit("PAU", 'P', "|", "|", 1, 4)},
                    inv),
              "a     ha:     h     -   1.0     1\n"
              "e     a:l    a:     -   2.0     2\n"
              "P     PAU     |     |   1.0     4\n");
}

TEST(Alignment, OverlapTrimsASuffixToItsPlosiveAndMergesIt) {
    // The suffix "Et" is cut back to its closure and burst, which the final
    // unit before it then takes to its end.
    TestInventory inv{"mn.k"};
    EXPECT_EQ(align({{"a"}, {"_t"}, {"t"}, {"t"}, {"@"}},
                    {unit("a", 'e', "&a", "&a", 0.5f, 1), unit("Et", 's', "_t", "-", 3, 2), unit("t@", 'a', "_t", "&@", 2.5f, 4)},
                    inv),
              "e       a    &a     -   2.5     1\n"
              "a      t@    _t    &@   2.5     4\n");
}

TEST(Alignment, OverlapNeverWalksBeforeTheFirstUnit) {
    TestInventory inv{"mn.k"};
    EXPECT_EQ(align({{"a"}, {"l"}, {"a"}},
                    {unit("a", 'e', "a", "-", 1, 1), unit("al", 'e', "a", "-", 1, 2), unit("ala", 'a', "a", "-", 3, 1)}, inv),
              "a     ala     a     -   3.0     1\n");
}

TEST(Alignment, MissingCellUnitLeavesTheGapAndIsReported) {
    TestInventory inv{"?a:.a"};
    LogCapture log;
    EXPECT_EQ(align({{"a:"}, {"m"}, {"n"}, {"a"}}, {unit("a:", 'e', "&a:", "-", 0.5f, 1), unit("na", 'a', "n", "&a", 1.5f, 3)}, inv),
              "e      a:   &a:     -   0.5     1\n"
              "a      na     n    &a   1.5     3\n");  // nothing joins it in the middle of n
    EXPECT_NE(log.text().find("(Fill_Unit) : Unit not found"), std::string::npos);
}

}  // namespace
