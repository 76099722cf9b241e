#include "concat.h"

#include "sentence_lists.h"
#include "small_inventory.h"
#include "synthstate.h"
#include "unit_index.h"
#include "unit_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {

Soundinfo snd(const std::string& name, int ms, int level) {
    Soundinfo s;
    s.name = name;
    s.duration = ms;
    s.level = level;
    return s;
}

std::vector<Markerinfo> markers_of(Marklist& m) {
    std::vector<Markerinfo> out;
    m.reset();
    for (Markerinfo x = m.get_next(); x.position != -1; x = m.get_next()) out.push_back(x);
    return out;
}

std::vector<Periodinfo> periods_of(Periodlist& p) {
    std::vector<Periodinfo> out;
    p.reset();
    for (Periodinfo x = p.get_next(); x.type != kPeriodEnd; x = p.get_next()) out.push_back(x);
    return out;
}

struct Sentence {
    SmallInventory inv;
    Soundlist sounds;
    Unitlist units;
    Synthstate state;
    Periodlist periods;
    Marklist markers;
    int position = 0;

    Sentence() {
        for (const Soundinfo& s : {snd("pau", 50, 0), snd("t", 60, 5), snd("a", 80, 5), snd("t", 60, 5)})
            sounds.append(s);
    }
    int next() { return concat_next_unit(state, *inv.inventory, units, sounds, periods, markers, position, 0.4f); }
    // Concatenates every unit appended and gives the names of the markers
    // that begin with one of the prefixes (a whole name when it is given
    // with its last character).
    std::vector<std::string> run(std::initializer_list<const char*> prefixes) {
        units.reset();
        while (next() == 1) {
        }
        std::vector<std::string> names;
        for (const Markerinfo& m : markers_of(markers))
            for (const char* prefix : prefixes)
                if (m.name.compare(0, std::strlen(prefix), prefix) == 0 &&
                    (prefix[std::strlen(prefix) - 1] == ' ' || m.name.size() == std::strlen(prefix))) {
                    names.push_back(m.name);
                    break;
                }
        return names;
    }
};

TEST(Concat, MakeMarker) {
    EXPECT_EQ(make_marker("ACC ", 5, 0).name, "ACC ");
    EXPECT_EQ(make_marker("LB ", 5, -12).name, "LB -12");
    EXPECT_EQ(make_marker("AHS ", 7, 0).position, 7);
    EXPECT_EQ(kind_prefix('p'), std::string("VS  "));
    EXPECT_EQ(marker_kind("VS  bla"), 'p');
    EXPECT_EQ(marker_kind("DIV x"), 'd');
    EXPECT_EQ(marker_kind("RB 3"), 0);
}

TEST(Concat, ResolveBorder) {
    SmallInventory inv;
    Unitdata ta = inv.inventory->get_unit_info("ta", 'a');
    ASSERT_TRUE(ta.found());
    LogCapture log;
    EXPECT_EQ(resolve_border(0, "t", ta, 16, 0.4f), 0);
    EXPECT_EQ(resolve_border(0, "a", ta, 16, 0.4f), 300);
    EXPECT_EQ(resolve_border(5, "a", ta, 16, 0.4f), 400);   // 300 + 5 ms
    EXPECT_EQ(resolve_border(0, "&a", ta, 16, 0.4f), 300);  // 300 + 0.4 * (400 - 300), nearest period
    EXPECT_EQ(resolve_border(0, "&a", ta, 16, 0.8f), 400);
    EXPECT_EQ(resolve_border(0, "!20", ta, 16, 0.4f), 300);  // 320 samples: the nearest period
    EXPECT_EQ(resolve_border(0, "!900", ta, 16, 0.4f), 1000);
    EXPECT_EQ(resolve_border(0, "-", ta, 16, 0.4f), 1000);  // the unit's end
    EXPECT_EQ(resolve_border(0, "x", ta, 16, 0.4f), -1);
    // A '&' border on the unit's last mark reaches toward the unit's end.
    Unitdata at = inv.inventory->get_unit_info("at", 'e');
    EXPECT_EQ(resolve_border(0, "&t", at, 16, 0.4f), 700);  // 500 + 0.4 * (1000 - 500)
}

TEST(Concat, UnitsJoinedInsideASound) {
    Sentence s;
    s.units.append(unit("ta", 'a', "t", "&a", 1.5f, 2));
    s.units.append(unit("at", 'e', "&a", "t", 1.5f, 3));
    s.units.reset();
    ASSERT_EQ(s.next(), 1);
    // The left unit ends one period early and leaves it to the join.
    EXPECT_EQ(s.position, 200);
    EXPECT_EQ(s.state.smoothing_length, 100);
    EXPECT_EQ(s.state.smoothing_count, 1);
    ASSERT_EQ(s.next(), 1);
    EXPECT_EQ(s.next(), 0);
    EXPECT_EQ(s.state.smoothing_length, 0);

    const std::vector<std::pair<int, std::string>> expected = {
        {0, "AHS ta"}, {0, "ACC "},  {0, "LB -1"},   {0, "t"},   {200, "RB 200"}, {200, "SMO 1"},
        {200, "SML 100"}, {200, "---"}, {300, "EHS at"}, {300, "ACC "}, {300, "LB 200"}, {300, "a"},
        {500, "t"},    {500, "RB -500"}, {500, "---"}};
    const std::vector<Markerinfo> m = markers_of(s.markers);
    ASSERT_EQ(m.size(), expected.size());
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].position, expected[i].first) << i;
        EXPECT_EQ(m[i].name, expected[i].second) << i;
    }
    const std::vector<Periodinfo> p = periods_of(s.periods);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].psola, 0);  // the faded-in start
    EXPECT_EQ(p[1].psola, 1);
    EXPECT_EQ(p[0].f0, 160);
    // The synthetic period that opens the join.
    EXPECT_EQ(p[2].position, 200);
    EXPECT_EQ(p[2].length, 100);
    EXPECT_EQ(p[2].smoothing, 1);
    EXPECT_EQ(p[2].psola, 1);
    EXPECT_EQ(p[2].f0, 160);
    EXPECT_EQ(p[4].position, 400);
    EXPECT_EQ(p[4].psola, 0);  // its end is the faded-out right border
}

// Units that meet at the same consonant meet in its middle, without fades
// and with the cross-fade of a join inside a sound; a pause between them
// leaves both borders at the consonant's start.
TEST(Concat, UnitsMeetingAtAConsonantMeetInItsMiddle) {
    Sentence s;
    s.units.append(unit("at", 'e', "&a", "t", 1.5f, 3));
    s.units.append(unit("ta", 'a', "t", "-", 1.5f, 4));
    s.units.reset();
    ASSERT_EQ(s.next(), 1);
    // Halfway from the t mark (500) to the unit's end (1000) is 750: the
    // period at 700, less the period left to the cross-fade.
    EXPECT_EQ(s.state.smoothing_length, 100);
    EXPECT_EQ(s.state.consonant_join, "t");
    ASSERT_EQ(s.next(), 1);
    EXPECT_EQ(s.next(), 0);
    std::vector<std::pair<int, std::string>> got;
    for (const Markerinfo& m : markers_of(s.markers)) got.emplace_back(m.position, m.name);
    // The second unit begins halfway from its t mark (0) to its a mark (300),
    // at 100, then one period on past the synthetic one; its t mark goes to
    // its start, the first unit's t mark stays where the sound begins.
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "EHS at"},   {0, "ACC "},    {0, "LB 200"},  {0, "a"},    {300, "t"},    {400, "RB 600"},
        {400, "SMO 1"},  {400, "SML 100"}, {400, "---"}, {500, "AHS ta"}, {500, "ACC "}, {500, "LB 100"},
        {500, "t"},      {600, "a"},     {800, "s"},     {900, "_t"}, {1300, "RB -1000"}, {1300, "---"}};
    EXPECT_EQ(got, expected);
    const std::vector<Periodinfo> p = periods_of(s.periods);
    ASSERT_EQ(p.size(), 13u);
    EXPECT_EQ(p[4].smoothing, 1);
    EXPECT_EQ(p[4].type, kPeriodVoiced);
    EXPECT_EQ(p[5].psola, 1);  // not faded in

    // In an unvoiced consonant the synthetic period is unvoiced: it keeps
    // its length whatever the pitch.
    Sentence unvoiced;
    unvoiced.units.append(unit("as", 'e', "&a", "s", 1.5f, 3));
    unvoiced.units.append(unit("sa", 'a', "s", "-", 1.5f, 4));
    unvoiced.units.reset();
    while (unvoiced.next() == 1) {
    }
    const std::vector<Periodinfo> q = periods_of(unvoiced.periods);
    ASSERT_EQ(q.size(), 13u);
    EXPECT_EQ(q[4].smoothing, 1);
    EXPECT_EQ(q[4].type, kPeriodUnvoiced);
    EXPECT_EQ(q[4].length, 100);

    // A closure is the first unit's up to the period before its burst mark
    // (700), then cut by the cross-fade's period; the second unit begins at
    // its burst mark (300), past the period before it that the synthetic
    // period is made from.
    Sentence closure;
    closure.units.append(unit("ad", 'e', "&a", "_d", 2.0f, 3));
    closure.units.append(unit("da", 'a', "_d", "-", 2.0f, 4));
    EXPECT_EQ(closure.run({"LB ", "RB ", "d"}), (std::vector<std::string>{"LB 200", "RB 500", "LB 200", "d", "RB -1000"}));

    Sentence apart;
    apart.units.append(unit("at", 'e', "&a", "t", 1.5f, 3));
    apart.units.append(unit("PAU", 'P', "|", "|", 1.0f, 1));
    apart.units.append(unit("ta", 'a', "t", "-", 1.5f, 4));
    EXPECT_EQ(apart.run({"LB ", "RB "}), (std::vector<std::string>{"LB 200", "RB -500", "LB -1", "RB -1000"}));
}

TEST(Concat, KeptMarkersArePlacedAndRenamed) {
    Sentence s;
    s.units.append(unit("ta", 'a', "t", "-", 1.0f, 2));
    s.units.reset();
    ASSERT_EQ(s.next(), 1);
    std::vector<std::string> names;
    for (const Markerinfo& m : markers_of(s.markers)) names.push_back(m.name);
    // MARK1 and VOICED are dropped, s2x becomes s, _t2 becomes _t.
    EXPECT_EQ(names, (std::vector<std::string>{"AHS ta", "ACC ", "LB -1", "t", "a", "s", "_t", "RB -1000", "---"}));
    EXPECT_EQ(s.position, 1000);
}

TEST(Concat, PausesAndMissingUnits) {
    Sentence s;
    s.units.append(unit("PAU", 'P', "|", "|", 1.0f, 1));
    s.units.append(unit("xy", 'a', "x", "y", 1.0f, 2));
    s.units.append(unit("ta", 'a', "t", "q", 1.0f, 2));
    s.units.append(unit("DELETE", 'a', "t", "a", 1.0f, 2));
    s.units.append(unit("ta", 'z', "t", "a", 1.0f, 2));
    s.units.append(unit("ta", 'a', "t", "a", 1.0f, 2));
    s.units.reset();
    LogCapture log;
    ASSERT_EQ(s.next(), 1);
    EXPECT_EQ(s.position, 800);  // 50 ms
    const std::vector<Periodinfo> p = periods_of(s.periods);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].length, 800);
    EXPECT_EQ(p[0].amplitude, 0.0f);
    EXPECT_EQ(p[0].type, kPeriodUnvoiced);
    // The missing unit, the missing border, DELETE and an unknown kind are passed over in one call.
    ASSERT_EQ(s.next(), 1);
    EXPECT_EQ(s.position, 800 + 300);
    EXPECT_EQ(s.next(), 0);
    const std::string text = log.text();
    EXPECT_NE(text.find("Unit xy a nicht gefunden\n"), std::string::npos);
    EXPECT_NE(text.find("Unit ta a Grenzen t oder q nicht gefunden\n"), std::string::npos);
    EXPECT_NE(text.find("Error during concat : unit not found\n"), std::string::npos);
    EXPECT_NE(text.find("Unit ta of unknown kind z passed over\n"), std::string::npos);
    const std::vector<Markerinfo> m = markers_of(s.markers);
    EXPECT_EQ(m[0].name, "PAU 800");
    EXPECT_EQ(m[1].name, "---");
    EXPECT_EQ(m[1].position, 800);
}

}  // namespace
