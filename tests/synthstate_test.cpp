/*
 * Tests the ramp tables, the in-place cross-fade and the unit fetch that reads one marker group at
 * a time. `ramp_window` gives a falling window from 65535 to 0, and `crossfade` blends two runs
 * with it. `fetch_unit_signal` takes a Marklist filled by `protocol` and the 100-sample periods
 * from `join_periods`. A Synthstate carries a pending join (`join_length`, `join_samples`,
 * `join_frames`) from one fetch into the next, so the fetches run in marker order, with
 * `markers.reset()` before each one.
 */
#include "synthstate.h"

#include "small_inventory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A stored ramp of length L as the tables hold it.
std::vector<uint16_t> stored_ramp(int L) {
    // Reference ramp built with the same non-pi constant as the tables. For L = 37, i = 0 gives
    // 65535, and i = 36 gives a value under one, which the cast truncates to 0.
    std::vector<uint16_t> r(L);
    for (int i = 0; i < L; ++i) r[i] = static_cast<uint16_t>(65535.0 * (1.0 + std::cos(3.14257 * i / (L - 1))) / 2.0);
    return r;
}

// For each stored length the window matches the reference exactly, full at the front and zero at
// the end.
TEST(RampWindow, StoredLengthsComeOutExactly) {
    for (int L : {37, 40, 64, 105, 180}) {
        EXPECT_EQ(ramp_window(L), stored_ramp(L)) << L;
        EXPECT_EQ(ramp_window(L).front(), 65535);
        EXPECT_EQ(ramp_window(L).back(), 0);
    }
}

// Lengths with no exact table are padded around a ramp. 41 is one longer than the 40-table, so it
// gets a trailing zero. 200 exceeds 180, so the 20 spare samples are split evenly, 10 full values
// before and 10 zeros after.
TEST(RampWindow, LengthsBetweenTablesAndBeyond) {
    // 41 samples: the ramp of 40 and one zero.
    std::vector<uint16_t> w41 = stored_ramp(40);
    w41.push_back(0);
    EXPECT_EQ(ramp_window(41), w41);
    // 200 samples: ten values 65535, the ramp of 180, ten zeros.
    std::vector<uint16_t> w200(10, 65535);
    const std::vector<uint16_t> r180 = stored_ramp(180);
    w200.insert(w200.end(), r180.begin(), r180.end());
    w200.insert(w200.end(), 10, 0);
    EXPECT_EQ(ramp_window(200), w200);
    // 47 samples: the ramp of 45 with one value in front and one zero after.
    const std::vector<uint16_t> w47 = ramp_window(47);
    ASSERT_EQ(w47.size(), 47u);
    EXPECT_EQ(w47[0], 65535);
    EXPECT_EQ(std::vector<uint16_t>(w47.begin() + 1, w47.end() - 1), stored_ramp(45));
    EXPECT_EQ(w47.back(), 0);
}

// Below the shortest ramp, sample i is taken from the 37-ramp at index i*37/10, so i = 3 reads
// index 11. Zero or negative lengths give an empty window, and length 1 gives the single full
// value.
TEST(RampWindow, ShortWindowsResampleTheShortestRamp) {
    const std::vector<uint16_t> r37 = stored_ramp(37);
    const std::vector<uint16_t> w = ramp_window(10);
    ASSERT_EQ(w.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w[i], r37[i * 37 / 10]) << i;
    EXPECT_TRUE(ramp_window(0).empty());
    EXPECT_TRUE(ramp_window(-5).empty());
    EXPECT_EQ(ramp_window(1), std::vector<uint16_t>{65535});
}

// The result is written over the second run, and the call returns the count. Sample i is
// (w[i]*a)>>16 plus (w[n-1-i]*b)>>16. At i = 0 this is 10000*65535>>16 = 9999 plus 0, hence the
// tolerance of 1.
TEST(Crossfade, FadesFromTheFirstRunIntoTheSecond) {
    const int n = 100;
    std::vector<int16_t> a(n, 10000), b(n, -10000);
    EXPECT_EQ(crossfade(a.data(), b.data(), n), n);
    const std::vector<uint16_t> w = ramp_window(n);
    for (int i = 0; i < n; ++i) {
        const int expected = ((w[i] * 10000) >> 16) + ((w[n - 1 - i] * -10000) >> 16);
        EXPECT_EQ(b[i], expected) << i;
    }
    EXPECT_NEAR(b[0], 10000, 1);
    EXPECT_NEAR(b[n - 1], -10000, 1);
}

TEST(Crossfade, IdenticalRunsStayAlmostUnchanged) {
    std::vector<int16_t> a(150), b(150);
    for (int i = 0; i < 150; ++i) a[i] = b[i] = static_cast<int16_t>(20000 * std::sin(i * 0.2));
    crossfade(a.data(), b.data(), 150);
    // The ramps' constant is not quite pi: the two weights sum to 65535 within 0.1 %.
    for (int i = 0; i < 150; ++i) EXPECT_NEAR(b[i], a[i], 2 + std::abs(a[i]) / 1000) << i;
}

}  // namespace

// Unit fetch over output markers as concatenation writes them.
namespace {

using Marks = std::vector<std::pair<int, std::string>>;

// Appends the markers in order, each as a position and text pair.
void protocol(Marklist& m, const Marks& marks) {
    for (const auto& x : marks) m.add(x.first, x.second);
}

// Five voiced periods of 100 samples, starting at 0, 100, …, 400.
void join_periods(Periodlist& p) {
    for (int at = 0; at < 500; at += 100) {
        Periodinfo q;
        q.position = at;
        q.length = 100;
        q.type = kPeriodVoiced;
        p.add(q);
    }
}

// Two marker groups, each ending in "---". The first, of eight entries, is unit "ta" up to 200
// with a smoothing count of 1 over 100 samples. The second is unit "at" from 200. The pause test
// splices its own group between them at entry 8.
const Marks kJoined = {
    {0, "AHS ta"},    {0, "ACC "},   {0, "LB -1"},    {0, "t"},  {200, "RB 200"}, {200, "SMO 1"},
    {200, "SML 100"}, {200, "---"},  {300, "EHS at"}, {300, "ACC "}, {300, "LB 200"}, {300, "a"},
    {500, "t"},       {500, "RB -500"}, {500, "---"}};

// The first fetch returns 300 samples, the unit's 200 plus the next period, and keeps that
// period's 100 samples as the waiting join. The second fetch cross-fades that tail into the head
// of unit 1 and clears the join.
TEST(UnitFetch, JoinsInsideASoundCrossFade) {
    SmallInventory inv;
    Synthstate st;
    Periodlist periods;
    join_periods(periods);
    Marklist markers;
    protocol(markers, kJoined);
    std::vector<int16_t> a, b;
    int length = 0, first = 1;
    markers.reset();
    ASSERT_TRUE(fetch_unit_signal(st, *inv.inventory, periods, markers, a, length, first, first == 0));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(length, 200);
    ASSERT_EQ(a.size(), 300u);  // the unit's part and its cut-off last period
    EXPECT_EQ(a[0], 0);         // faded in over 80 samples
    EXPECT_EQ(a[100], small_sample(0, 100));
    EXPECT_EQ(st.join_length, 100);
    ASSERT_EQ(st.join_samples.size(), 100u);
    EXPECT_EQ(st.join_samples[0], small_sample(0, 200));

    markers.reset();
    ASSERT_TRUE(fetch_unit_signal(st, *inv.inventory, periods, markers, b, length, first, first == 0));
    EXPECT_EQ(length, 300);
    ASSERT_EQ(b.size(), 300u);
    std::vector<int16_t> tail(100), head(100);
    for (int i = 0; i < 100; ++i) {
        tail[i] = small_sample(0, 200 + i);
        head[i] = small_sample(1, 200 + i);
    }
    crossfade(tail.data(), head.data(), 100);
    EXPECT_EQ(std::vector<int16_t>(b.begin(), b.begin() + 100), head);
    EXPECT_EQ(b[150], small_sample(1, 350));
    EXPECT_EQ(b[299], 0);  // faded out
    EXPECT_EQ(st.join_length, 0);
}

// The fade length is min(length, 80). For 300 samples, 80 at each end are weighted, the fade-in by
// the reversed window. For 50 samples, both fades span all 50.
TEST(UnitFetch, FadesUseAtMostEightySamples) {
    SmallInventory inv;
    Synthstate st;
    Periodlist periods;
    join_periods(periods);
    // A unit of 50 samples fades over all of them, one of 300 over 80 at each end.
    for (int rb : {50, 300}) {
        Marklist markers;
        protocol(markers, {{0, "AHS ta"}, {0, "LB -1"}, {0, "RB -" + std::to_string(rb)}, {0, "---"}});
        std::vector<int16_t> s;
        int length = 0, first = 1;
        markers.reset();
        ASSERT_TRUE(fetch_unit_signal(st, *inv.inventory, periods, markers, s, length, first, first == 0));
        ASSERT_EQ(length, rb);
        const int c = std::min(rb, 80);
        const std::vector<uint16_t> w = ramp_window(c);
        std::vector<int16_t> expected(rb);
        for (int i = 0; i < rb; ++i) expected[i] = small_sample(0, i);
        for (int i = 0; i < c; ++i) expected[i] = static_cast<int16_t>((w[c - 1 - i] * expected[i]) >> 16);
        for (int i = 0; i < c; ++i)
            expected[rb - c + i] = static_cast<int16_t>((w[i] * expected[rb - c + i]) >> 16);
        EXPECT_EQ(s, expected) << rb;
    }
}

// The first fetch leaves a 100-sample join waiting. The pause group then yields 160 zeros, sets
// `first` back to 1 and drops the join.
TEST(UnitFetch, APauseDropsTheWaitingJoin) {
    SmallInventory inv;
    Synthstate st;
    Periodlist periods;
    join_periods(periods);
    Marks marks(kJoined.begin(), kJoined.begin() + 8);
    marks.push_back({200, "PAU 160"});
    marks.push_back({360, "---"});
    marks.insert(marks.end(), kJoined.begin() + 8, kJoined.end());
    Marklist markers;
    protocol(markers, marks);
    std::vector<int16_t> s;
    int length = 0, first = 1;
    markers.reset();
    fetch_unit_signal(st, *inv.inventory, periods, markers, s, length, first, first == 0);
    EXPECT_EQ(st.join_length, 100);
    // The driver's later units: each fetch skips the group before it.
    first = 0;
    markers.reset();
    ASSERT_TRUE(fetch_unit_signal(st, *inv.inventory, periods, markers, s, length, first, first == 0));
    EXPECT_EQ(length, 160);
    EXPECT_EQ(s, std::vector<int16_t>(160, 0));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(st.join_length, 0);
    markers.reset();
    // Removing the first unit's eight markers leaves the pause group at the head, which the next
    // fetch skips before reading "at".
    for (int i = 0; i < 8; ++i) markers.remove();
    first = 0;
    markers.reset();
    ASSERT_TRUE(fetch_unit_signal(st, *inv.inventory, periods, markers, s, length, first, first == 0));
    ASSERT_EQ(length, 300);
    EXPECT_EQ(s[0], small_sample(1, 200));  // no cross-fade after the pause
}

// An unknown unit name and borders beyond the signal each yield zeros of the planned length, with
// the first logged as unit not found.
TEST(UnitFetch, MissingSamplesBecomeSilenceOfThePlannedLength) {
    SmallInventory inv;
    Synthstate st;
    Periodlist periods;
    join_periods(periods);
    LogCapture log;
    for (const Marks& marks : {Marks{{0, "AHS zz"}, {0, "LB 1"}, {0, "RB 300"}, {0, "---"}},
                               Marks{{0, "AHS ta"}, {0, "LB 900"}, {0, "RB 2000"}, {0, "---"}}}) {
        Marklist markers;
        protocol(markers, marks);
        std::vector<int16_t> s;
        int length = 0, first = 1;
        markers.reset();
        ASSERT_TRUE(fetch_unit_signal(st, *inv.inventory, periods, markers, s, length, first, first == 0));
        EXPECT_EQ(static_cast<int>(s.size()), length);
        EXPECT_EQ(s, std::vector<int16_t>(length, 0));
    }
    EXPECT_NE(log.text().find("Error during concat : unit not found\n"), std::string::npos);
    // The end of the list and "ENDE" give nothing.
    for (const char* end : {"", "ENDE"}) {
        Marklist markers;
        protocol(markers, {{0, "x"}});
        if (*end) markers.add(0, end);
        std::vector<int16_t> s;
        int length = 0, first = 1;
        markers.reset();
        EXPECT_FALSE(fetch_unit_signal(st, *inv.inventory, periods, markers, s, length, first, first == 0));
        EXPECT_TRUE(s.empty());
    }
}

// Two more voiced periods, from 500 to 1100, give the second unit samples to join through.
TEST(UnitFetch, ASmoothingCountOfTwoJoinsThroughRelpFrames) {
    // Concatenation never asks for it with the unit lists of this system,
    // but the join must still stay inside its samples.
    SmallInventory inv;
    Synthstate st;
    Periodlist periods;
    join_periods(periods);
    for (int at = 500; at < 1200; at += 100) {
        Periodinfo q;
        q.position = at;
        q.length = 100;
        q.type = kPeriodVoiced;
        periods.add(q);
    }
    Marklist markers;
    protocol(markers, {{0, "AHS ta"}, {0, "LB 1"}, {500, "RB 500"}, {500, "SMO 2"}, {500, "SML 100"}, {500, "---"},
                       {600, "EHS at"}, {600, "LB 100"}, {1100, "RB 600"}, {1100, "---"}});
    std::vector<int16_t> a, b;
    int length = 0, first = 1;
    markers.reset();
    ASSERT_TRUE(fetch_unit_signal(st, *inv.inventory, periods, markers, a, length, first, first == 0));
    // A smoothing count of 2 builds three frames and records the count. The next fetch consumes
    // them, leaving `join_frames` empty.
    ASSERT_TRUE(st.join_frames);
    EXPECT_EQ(st.join_frames->count(), 3);
    EXPECT_EQ(st.join_count, 2);
    markers.reset();
    ASSERT_TRUE(fetch_unit_signal(st, *inv.inventory, periods, markers, b, length, first, first == 0));
    EXPECT_FALSE(st.join_frames);
    EXPECT_GT(length, 0);
    EXPECT_LE(length, static_cast<int>(b.size()));
}

}  // namespace
