#include "duration_interp.h"

#include "sentence_lists.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Soundinfo sound(const std::string& name, int ms, int level, std::vector<std::pair<float, float>> points = {}) {
    Soundinfo s;
    s.name = name;
    s.duration = ms;
    s.level = level;
    s.point_count = static_cast<int>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        s.point_time[i] = points[i].first;
        s.point_f0[i] = points[i].second;
    }
    return s;
}

// Output periods every 100 samples over [0, end), amplitude 2.
void periods_every_100(Periodlist& p, int end) {
    for (int at = 0; at < end; at += 100) {
        Periodinfo q;
        q.position = at;
        q.length = 100;
        q.f0 = 160;
        q.amplitude = 2.0f;
        q.type = kPeriodVoiced;
        p.add(q);
    }
}

Periodinfo period_at(Periodlist& periods, int position) {
    periods.reset();
    for (;;) {
        Periodinfo p = periods.get_next();
        if (p.type == kPeriodEnd || p.position == position) return p;
    }
}

struct Fixture {
    Soundlist sounds;
    Periodlist periods;
    Marklist markers;
    Duration duration{16};

    // Sounds h (100 ms), a (100 ms), pau (50 ms); marks h at 0, a at 1600, the pause at 2400.
    explicit Fixture(int a_level = 0, std::vector<std::pair<float, float>> h_points = {}) {
        sounds.append(sound("pau", 0, 0));
        sounds.append(sound("h", 100, 5, h_points));
        sounds.append(sound("a", 100, a_level));
        sounds.append(sound("pau", 50, 0));
        markers.add(0, "AHS ha");
        markers.add(0, "ACC ");
        markers.add(0, "LB 1");
        markers.add(0, "h");
        markers.add(1600, "a");
        markers.add(2400, "RB 2400");
        markers.add(2400, "---");
        markers.add(2400, "PAU 800");
        markers.add(3200, "---");
        periods_every_100(periods, 3200);
        duration.read_soundlist(sounds);
    }
    Periodinfo at(int position) { return period_at(periods, position); }
};

TEST(Duration, ZeroLengthSoundsAreNoUnits) {
    Fixture f;
    EXPECT_EQ(f.duration.units(), 3);
}

TEST(Duration, FactorsStretchTheMarksToTheSoundsDurations) {
    Fixture f;
    EXPECT_EQ(f.duration.interpolate(f.periods, f.markers, 0, 3200, nullptr), 1);
    for (int at = 0; at < 1600; at += 100) EXPECT_FLOAT_EQ(f.at(at).duration_factor, 1.0f) << at;
    for (int at = 1600; at < 2400; at += 100) EXPECT_FLOAT_EQ(f.at(at).duration_factor, 2.0f) << at;
    // The last sound has no next mark: its periods keep their values.
    EXPECT_FLOAT_EQ(f.at(2500).amplitude, 2.0f);
}

TEST(Duration, APauseMarkGivesNoGain) {
    Soundlist sounds;
    sounds.append(sound("pau", 50, 5));
    sounds.append(sound("a", 100, 5));
    sounds.append(sound("pau", 50, 0));
    Marklist markers;
    markers.add(0, "PAU 800");
    markers.add(800, "---");
    markers.add(800, "a");
    markers.add(2400, "PAU 800");
    Periodlist periods;
    periods_every_100(periods, 3200);
    Duration d(16);
    d.read_soundlist(sounds);
    d.interpolate(periods, markers, 0, 3200, nullptr);
    periods.reset();
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(periods.get_next().amplitude, 0.0f) << i;
    EXPECT_FLOAT_EQ(periods.get_next().amplitude, 1.0f);
}

TEST(Duration, GainFollowsTheLevel) {
    struct Case {
        int level;
        float gain;
    } cases[] = {{5, 1.0f}, {0, 0.9f}, {10, 0.4f}, {14, 5.0119f}, {-4, 0.9f}};
    for (const Case& c : cases) {
        Fixture f(c.level);
        f.duration.interpolate(f.periods, f.markers, 0, 3200, nullptr);
        EXPECT_NEAR(f.at(1700).amplitude, c.gain, 1e-3) << c.level;
    }
    // Above 10 dB the gain is bounded by k relative to the period's amplitude.
    Fixture loud(30);
    loud.duration.interpolate(loud.periods, loud.markers, 0, 3200, nullptr);
    EXPECT_NEAR(loud.at(1600).amplitude, 1.0f, 1e-3);                  // k is 1 at the mark
    EXPECT_NEAR(loud.at(2000).amplitude, 5.0f, 1e-3);                  // k is 5 in the middle
    EXPECT_NEAR(loud.at(1800).amplitude, 3.0f, 1e-3);
}

TEST(Duration, PitchRunsFrom140TowardTheFirstPoint) {
    Fixture f(0, {{50.0f, 200.0f}});
    f.duration.interpolate(f.periods, f.markers, 0, 3200, nullptr);
    EXPECT_EQ(f.at(0).f0, 140);
    EXPECT_EQ(f.at(100).f0, 147);  // 140 + 6.25 / 50 * 60
    EXPECT_EQ(f.at(800).f0, 200);
    int last = 0;
    for (int at = 0; at <= 800; at += 100) {
        EXPECT_GE(f.at(at).f0, last) << at;
        last = f.at(at).f0;
    }
}

TEST(Duration, TracesAtDebugLevelFive) {
    // A first point of 20 Hz pulls the pitch below 30: the low-pitch traces.
    Fixture f(0, {{50.0f, 20.0f}});
    LogCapture log;
    {
        DebugLevel level(5);
        f.duration.interpolate(f.periods, f.markers, 0, 3200, nullptr);
    }
    const std::string l = log.text();
    for (const char* trace : {"actf0pos 0.000000\n", "leftside 0.000000 rightside 0.000000\n",
                              "F0 too low in DURINT: f0 ", "start-adress "})
        EXPECT_NE(l.find(trace), std::string::npos) << trace;
    EXPECT_NE(l.find(" df/sf 0.062500 term1 "), std::string::npos) << l.substr(0, 2000);
    EXPECT_EQ(f.at(800).f0, 140);  // the last F0 stands in for the 20 Hz
    LogCapture quiet;
    Fixture g(0, {{50.0f, 20.0f}});
    g.duration.interpolate(g.periods, g.markers, 0, 3200, nullptr);
    EXPECT_EQ(quiet.text().find("actf0pos"), std::string::npos);
}

TEST(Duration, AMissingFirstMarkLeavesThePeriods) {
    Fixture f;
    Marklist none;
    none.add(0, "x");
    LogCapture log;
    EXPECT_EQ(f.duration.interpolate(f.periods, none, 0, 3200, nullptr), 0);
    EXPECT_NE(log.text().find("Error: sound h not found in dd m1"), std::string::npos);
    EXPECT_FLOAT_EQ(f.at(100).amplitude, 2.0f);
}

// A unit that stands for sounds it has no marks for: the sounds between the
// a and the s (here j, or j and r) are covered by a unit marked "k".
struct Mismatch {
    Soundlist sounds;
    Periodlist periods;
    Marklist markers;
    Duration duration{16};

    explicit Mismatch(const std::vector<std::string>& unmarked) {
        sounds.append(sound("h", 100, 5));
        sounds.append(sound("a", 100, 5, {{50.0f, 200.0f}}));
        for (const std::string& name : unmarked) sounds.append(sound(name, 50, 5, {{25.0f, 250.0f}}));
        sounds.append(sound("s", 50, 5));
        sounds.append(sound("o", 100, 0, {{50.0f, 180.0f}}));
        sounds.append(sound("pau", 50, 0));
        const std::pair<int, const char*> marks[] = {{0, "h"},    {1600, "a"},       {2400, "k"},   {3200, "s"},
                                                     {4000, "o"}, {4800, "RB 4800"}, {4800, "---"}, {4800, "PAU 800"}};
        for (const auto& m : marks) markers.add(m.first, m.second);
        periods_every_100(periods, 5600);
        duration.read_soundlist(sounds);
    }
    Periodinfo at(int position) { return period_at(periods, position); }
    // The target length (ms) of the periods in [from, to).
    float target_ms(int from, int to) {
        float ms = 0;
        for (int p = from; p < to; p += 100) ms += 100 * at(p).duration_factor / 16;
        return ms;
    }
};

TEST(Duration, SoundsWithoutMarksAreSpreadOverTheStretch) {
    const std::vector<std::vector<std::string>> cases = {{"j"}, {"j", "r"}};
    for (const auto& unmarked : cases) {
        Mismatch f(unmarked);
        EXPECT_EQ(f.duration.interpolate(f.periods, f.markers, 0, 5600, nullptr), 1);
        const float missing = 50.0f * unmarked.size();
        // The a's stretch carries the unmarked sounds' time, and every later
        // sound still gets its own duration, gain and pitch.
        EXPECT_NEAR(f.target_ms(1600, 3200), 100 + missing, 0.01) << unmarked.size();
        EXPECT_NEAR(f.target_ms(0, 4800), 350 + missing, 0.01) << unmarked.size();
        EXPECT_FLOAT_EQ(f.at(4100).duration_factor, 2.0f) << unmarked.size();
        EXPECT_NEAR(f.at(4100).amplitude, 0.9f, 1e-3) << unmarked.size();
        EXPECT_EQ(f.at(4400).f0, 180) << unmarked.size();
        // The unmarked sound's pitch point lies inside the stretch: 125 ms at
        // a factor of (100 + 50 n) / 100.
        const int point = 1600 + static_cast<int>(125.0f * 16 * 100 / (100 + missing)) / 100 * 100;
        EXPECT_NEAR(f.at(point).f0, 250, 10) << unmarked.size();
    }
    // Too many sounds in a row without a mark: the interpolation waits for
    // the mark as before, the periods after the a keep their values.
    Mismatch far({"j", "r", "l", "m"});
    EXPECT_EQ(far.duration.interpolate(far.periods, far.markers, 0, 5600, nullptr), 1);
    EXPECT_FLOAT_EQ(far.at(4100).duration_factor, 1.0f);
    EXPECT_FLOAT_EQ(far.at(4100).amplitude, 2.0f);
}

TEST(Duration, MarkNamesMatchTheirSounds) {
    struct Case {
        const char* mark;
        const char* sound;
        bool match;
    } cases[] = {{"a", "a", true},     {"PAU 800", "pau", true}, {"=n", "n", true},     {"n", "=n", true},
                 {"@", "=n", true},    {"a", "a:", true},        {"a", "aU", true},     {"a", "a", true},
                 {"E", "E:", true},    {"o:", "u", false},       {"o:", "o", true},     {"i", "<i", true},
                 {"O", "OY", true},    {"_t0", "_t", true},      {"t", "d", false},     {"ACC 3", "a", false},
                 {"aU", "a~", true},   {"m", "a", false},        {"h", "", false}};
    for (const Case& c : cases) EXPECT_EQ(sound_mark_matches(c.mark, c.sound), c.match) << c.mark << " " << c.sound;
}

}  // namespace
