/*
 * Round-trips voice inventories between a writer tool, the `Inventory` reader and a decoder tool.
 * The synthetic voices come with the writer's ".lst" listing, one WAV per unit and a ".truth" file
 * of pulse positions. The tests compare the reader's units, pitch marks, markers and signals with
 * these. Other tests run the writer or decoder as commands in a `TempDir`, covering refused input
 * lines, raw input at a given rate, where voiced marks land at a flat pitch, deemphasis with gain,
 * and truncated files. `listed` and `unit_wav` read the reference data; `pulses_then_noise` and
 * `raw_bytes` build a writer input whose pulse positions are known exactly.
 */
#include "inventory.h"
#include "test_support.h"
#include "../tools/inventory/wav.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Joined directly to voice and file names, so it has to end in a path separator.
const std::string kVoices = KELVARA_SYNTHETIC_VOICES;

// One unit as the listing gives it; `marks` holds its pitch marks and `markers` its named
// positions, both in listing order.
struct ListedUnit {
    std::string name;
    char kind = 0;
    int samples = 0;
    std::vector<std::array<int, 3>> marks;  // position, type, level
    std::vector<std::pair<int, std::string>> markers;
};

// The writer's own account of what it wrote.
std::vector<ListedUnit> listed(const std::string& voice) {
    std::vector<ListedUnit> units;
    std::istringstream in(read_file(kVoices + voice + ".lst"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string tag;
        w >> tag;
        if (tag == "unit") {
            ListedUnit u;
            std::string kind, word;
            int offset;
            w >> u.name >> kind >> word >> offset >> u.samples;
            u.kind = kind[0];
            units.push_back(u);
        } else if (tag == "pm") {
            std::array<int, 3> m{};
            w >> m[0] >> m[1] >> m[2];
            units.back().marks.push_back(m);
        } else if (tag == "mrk") {
            std::pair<int, std::string> m;
            w >> m.first >> m.second;
            units.back().markers.push_back(m);
        }
    }
    return units;
}

// Unit WAVs are named by their position in the listing ("synta-0.wav" is the first unit). A failed
// read is a nonfatal failure carrying the reader's error text, and the test goes on.
std::vector<int16_t> unit_wav(const std::string& voice, size_t i) {
    std::vector<int16_t> x;
    int rate = 0;
    std::string error;
    EXPECT_TRUE(wav::read(kVoices + voice + "-" + std::to_string(i) + ".wav", x, rate, error)) << error;
    return x;
}

// Run once per voice name; see the instantiation for "synta" and "syntb".
class SyntheticVoice : public testing::TestWithParam<const char*> {};

TEST_P(SyntheticVoice, InventoryReadsBackExactlyWhatWasWritten) {
    const std::string voice = GetParam();
    std::vector<ListedUnit> units = listed(voice);
    ASSERT_EQ(units.size(), 6u);
    Inventory inv(voice.c_str(), kVoices.c_str(), 0);
    // The rate comes back in kHz: 16 for synta, 8 for syntb.
    EXPECT_EQ(inv.get_samplerate(), voice == "synta" ? 16 : 8);
    EXPECT_EQ(inv.index().unit_count(), 6);
    for (size_t i = 0; i < units.size(); ++i) {
        const ListedUnit& want = units[i];
        SCOPED_TRACE(want.name);
        Unitdata u = inv.get_unit(want.name.c_str(), want.kind);
        ASSERT_TRUE(u.found());
        EXPECT_EQ(u.name, want.name);
        // Marks are at least 40 samples apart, so the reader merges none.
        ASSERT_EQ(u.periods->List<Periodinfo>::count(), static_cast<int>(want.marks.size()));
        for (size_t k = 0; k < want.marks.size(); ++k) {
            // Periods are counted from 1.
            Periodinfo p = u.periods->get(static_cast<int>(k) + 1);
            EXPECT_EQ(p.position, want.marks[k][0]);
            EXPECT_EQ(p.type, want.marks[k][1]);
            EXPECT_EQ(p.amplitude, want.marks[k][2]);
            // A period's length reaches to the next mark, and the last mark's length is 0.
            int next = k + 1 < want.marks.size() ? want.marks[k + 1][0] : p.position;
            EXPECT_EQ(p.length, next - p.position);
        }
        // The marks span the whole unit, from sample 0 to the sample count itself.
        EXPECT_EQ(want.marks.front()[0], 0);
        EXPECT_EQ(want.marks.back()[0], want.samples);
        ASSERT_EQ(u.markers->count(), static_cast<int>(want.markers.size()));
        for (size_t k = 0; k < want.markers.size(); ++k) {
            EXPECT_EQ(u.markers->get(static_cast<int>(k) + 1).position, want.markers[k].first);
            EXPECT_EQ(u.markers->get(static_cast<int>(k) + 1).name, want.markers[k].second);
        }
        std::vector<int16_t> x = unit_wav(voice, i);
        ASSERT_EQ(static_cast<int>(x.size()), want.samples);
        // The range is inclusive at both ends, so asking for 0..n yields n + 1 samples.
        std::vector<int16_t> got = u.time_signal->get_signal(0, want.samples);
        ASSERT_EQ(got.size(), x.size() + 1);  // the right border is included
        got.pop_back();
        EXPECT_EQ(got, x);
    }
    // The decoder prints the files as the writer listed them.
    CommandResult r = run_command(KELVARA_TOOL_DIR "inventory_decoder " + kVoices + " " + voice);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, read_file(kVoices + voice + ".lst"));
}

INSTANTIATE_TEST_SUITE_P(Voices, SyntheticVoice, testing::Values("synta", "syntb"));

// With the third constructor argument 1 the reader decodes mu-law. The error bound is the larger
// of 8 and |x| / 16: a sample of 1600 may be off by 100, one of 40 by 8.
TEST(SyntheticVoiceMuLaw, CodedSignalStaysWithinTheCodeStep) {
    Inventory inv("synta", kVoices.c_str(), 1);
    ASSERT_EQ(inv.mulaw_flag(), 1);
    Unitdata u = inv.get_unit_signal("ha", 'a');
    std::vector<int16_t> x = unit_wav("synta", 0);
    // The end is inclusive, so `size() - 1` gives exactly `size()` samples.
    std::vector<int16_t> got = u.time_signal->get_signal(0, static_cast<int>(x.size()) - 1);
    ASSERT_EQ(got.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_LE(std::abs(got[i] - x[i]), std::max(8, std::abs(x[i]) / 16)) << i;
}

// Each truth line gives a unit's name, kind and sample count n, then its pulse positions, in the
// same order as the listing. Pulses within 40 samples of either end are not required to have a
// mark. Every other pulse needs a voiced mark (type 2) within 2 samples. There may be at most one
// voiced mark more than there are pulses, and neighbouring marks must be at least 40 samples
// apart.
TEST(SyntheticVoicePitchMarks, VoicedMarksSitOnTheGeneratedPulses) {
    for (const char* voice : {"synta", "syntb"}) {
        std::vector<ListedUnit> units = listed(voice);
        std::istringstream truth(read_file(kVoices + voice + ".truth"));
        std::string line;
        for (size_t i = 0; std::getline(truth, line); ++i) {
            std::istringstream w(line);
            std::string name, kind;
            int n;
            w >> name >> kind >> n;
            SCOPED_TRACE(std::string(voice) + " " + name);
            ASSERT_LT(i, units.size());
            const ListedUnit& u = units[i];
            std::vector<int> voiced;
            for (const auto& m : u.marks)
                if (m[1] == 2) voiced.push_back(m[0]);
            int pulses = 0;
            for (int p; w >> p; ++pulses) {
                if (p < 40 || p > n - 40) continue;
                bool hit = false;
                for (int v : voiced) hit = hit || std::abs(v - p) <= 2;
                EXPECT_TRUE(hit) << "pulse " << p;
            }
            EXPECT_LE(static_cast<int>(voiced.size()), pulses + 1);
            for (size_t k = 1; k < u.marks.size(); ++k) EXPECT_GE(u.marks[k][0] - u.marks[k - 1][0], 40);
        }
    }
}

// `line` becomes the third line of the writer's list; `message` is a substring the writer's output
// must contain.
struct Refusal {
    const char* what;
    std::string line;
    const char* message;
};

TEST(InventoryWriter, RefusesWhatTheFilesCannotHold) {
    TempDir dir;
    ASSERT_TRUE(wav::write(dir.file("s.wav"), std::vector<int16_t>(400, 0), 16000));
    std::string many;
    for (int i = 0; i < 32768; ++i) many += " m:0";
    const Refusal cases[] = {
        {"unit name", "abcdefg a s.wav", "unit abcdefg: name over 6 characters"},
        {"marker name", "ab a s.wav abcdefghij:0", "unit ab: marker name abcdefghij over 9 characters"},
        {"unsorted markers", "ab a s.wav a:50 b:10", "unit ab: marker b:10 before the marker in front of it"},
        {"marker past the end", "ab a s.wav a:401", "unit ab: marker a:401 outside the unit's 400 samples"},
        {"negative marker", "ab a s.wav a:-1", "outside the unit"},
        {"marker without position", "ab a s.wav a:", "has no position"},
        {"marker count over 16 bits", "ab a s.wav" + many, "unit ab: more markers than a 16-bit count holds"},
        {"missing signal", "ab a none.wav", "none.wav cannot be read"},
        {"no WAV file", "ab a list", "is no WAV file"},
        {"no kind", "ab", "needs a kind letter"},
    };
    for (const auto& c : cases) {
        dir.write("list", "# units\nok a s.wav a:400\n" + c.line + "\n");
        CommandResult r = run_command(KELVARA_TOOL_DIR "inventory_writer " + dir.file("list") + " " + dir.path() +
                                      " v 2>&1");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.out.find(dir.file("list") + ":3"), std::string::npos) << c.what << ": " << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << ": " << r.out;
        EXPECT_FALSE(file_exists(dir.file("v.ind"))) << c.what;
    }
}

TEST(InventoryWriter, RawSamplesAtTheGivenRate) {
    TempDir dir;
    std::string raw;
    // Each sample is little-endian, with its high byte masked to 7 bits, so sample i holds the
    // value i for all 800 samples.
    for (int i = 0; i < 800; ++i) raw += std::string{static_cast<char>(i & 0xFF), static_cast<char>((i >> 8) & 0x7F)};
    dir.write("u.raw", raw);
    dir.write("list", "xy k u.raw A:0 B:800\n");
    ASSERT_EQ(run_command(KELVARA_TOOL_DIR "inventory_writer -r 22050 " + dir.file("list") + " " + dir.path() + " w").status, 0);
    Inventory inv("w", dir.path().c_str(), 0);
    // 22050 Hz is reported as 22 kHz.
    EXPECT_EQ(inv.get_samplerate(), 22);
    Unitdata u = inv.get_unit("xy", 'k');
    ASSERT_TRUE(u.found());
    EXPECT_EQ(u.time_signal->sample_count(), 800);
    EXPECT_EQ(u.markers->get_marker_adress("B"), 800);
    EXPECT_EQ(u.time_signal->get_signal(798, 799), (std::vector<int16_t>{798, 799}));
}


// Copies synta's three files and cuts 3 bytes off ".pm" and ".mrk", so the last unit, PAU, points
// past their ends. The decoder must exit 1 naming PAU and still print the first unit. A 5-byte
// ".ind" must also give status 1.
TEST(InventoryDecoder, NamesUnitsWhoseRecordsLieBeyondTheFiles) {
    TempDir dir;
    for (const char* suffix : {".ind", ".pm", ".mrk"}) {
        std::string bytes = read_file(kVoices + "synta" + suffix);
        // Cut the last unit's records short.
        if (std::string(suffix) != ".ind") bytes.resize(bytes.size() - 3);
        dir.write(std::string("v") + suffix, bytes);
    }
    CommandResult r = run_command(KELVARA_TOOL_DIR "inventory_decoder " + dir.path() + " v 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("unit PAU: pitch marks beyond"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unit PAU: markers beyond"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unit ha a signal 0"), std::string::npos);
    dir.write("v.ind", "short");
    EXPECT_EQ(run_command(KELVARA_TOOL_DIR "inventory_decoder " + dir.path() + " v 2>/dev/null").status, 1);
}

}  // namespace

namespace {

// A pulse train of `period` samples (a damped resonance from each pulse at
// period / 2 + period k) for 200 ms, then 100 ms of noise; 16 kHz.
std::vector<int16_t> pulses_then_noise(size_t period = 80) {
    // 4800 samples is 300 ms at 16 kHz. Pulses start at period / 2, and the loop stops before a
    // pulse would pass sample 3200. For period 80 that gives 39 pulses, starting at 40, 120, …,
    // 3080. Each pulse is a 600 Hz cosine that starts at 9000 and decays with a time constant of
    // 12 samples.
    std::vector<int16_t> x(4800, 0);
    for (size_t k = period / 2; k + period <= 3200; k += period)
        for (size_t i = 0; i < period; ++i)
            x[k + i] = static_cast<int16_t>(9000 * std::exp(-static_cast<double>(i) / 12) *
                                            std::cos(2 * M_PI * 600 * static_cast<double>(i) / 16000));
    // A fixed-seed linear congruential generator, so the noise in 3200..4799 is the same on every
    // run and lies within -2000..2000.
    uint32_t seed = 7;
    for (size_t i = 3200; i < x.size(); ++i)
        x[i] = static_cast<int16_t>(static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 4001 - 2000);
    return x;
}

// 16-bit little-endian, the layout the writer reads for raw input.
std::string raw_bytes(const std::vector<int16_t>& x) {
    std::string raw;
    for (int16_t v : x) raw += std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    return raw;
}

}  // namespace

// mbrola renders a flat pitch in whole-sample periods (16000 / 110 Hz gives
// 145 samples): the marks follow that period, not the fractional one.
TEST(InventoryWriter, FlatPitchPutsVoicedMarksOnThePeriodGrid) {
    struct Case {
        const char* hz;
        int period;
        const char* options;
        int place;  // the mark after the excitation's peak, in % of a period
    };
    // The 200 Hz and 64 Hz cases divide 16000 exactly; 110 Hz is rounded down to 145. `-a 0.06`
    // moves the mark to 6 % of a period after the peak, where the default is 15 % before it.
    for (const Case& c : {Case{"200", 80, "", -15}, Case{"110", 145, "", -15}, Case{"64", 250, "-a 0.06 ", 6}}) {
        SCOPED_TRACE(c.hz);
        TempDir dir;
        dir.write("u.raw", raw_bytes(pulses_then_noise(static_cast<size_t>(c.period))));
        // Marker b sits where the pulses end and marker "-" at the unit's end. `-l` writes the
        // listing whose "pm" lines are parsed below.
        dir.write("list", "ab a u.raw a:0 b:3200 -:4800\n");
        ASSERT_EQ(run_command(KELVARA_TOOL_DIR "inventory_writer -r 16000 " + std::string(c.options) + "-f " + c.hz + " -l " +
                              dir.file("lst") + " " + dir.file("list") + " " + dir.path() + " g").status, 0);
        Inventory inv("g", dir.path().c_str(), 0);
        Unitdata u = inv.get_unit_info("ab", 'a');
        ASSERT_TRUE(u.found());
        std::vector<std::pair<int, int>> marks;  // position, type
        std::istringstream in(read_file(dir.file("lst")));
        for (std::string line; std::getline(in, line);) {
            std::istringstream w(line);
            std::string tag;
            int position = 0, type = 0;
            if (w >> tag >> position >> type && tag == "pm") marks.push_back({position, type});
        }
        int voiced = 0;
        // The last mark is skipped, since each step compares a mark with the one after it.
        for (size_t i = 0; i + 1 < marks.size(); ++i) {
            if (marks[i].second != 2) {
                // Before the first pulse or in the noise.
                if (marks[i].first >= c.period / 2) {
                    EXPECT_GE(marks[i].first, 3100) << "unvoiced mark inside the pulses";
                }
                continue;
            }
            ++voiced;
            // At their place by the pulses (by default 15 % of a period
            // ahead of the excitation's peak), within half a millisecond,
            // and exactly one period apart.
            const int off = marks[i].first % c.period - (c.period / 2 + c.period * c.place / 100);
            EXPECT_LE(std::abs(off), 8) << "voiced mark " << marks[i].first << " not at its place by the pulses";
            if (marks[i + 1].second == 2) {
                EXPECT_EQ(marks[i + 1].first - marks[i].first, c.period) << marks[i].first;
            }
            EXPECT_LT(marks[i].first, 3400) << "voiced mark in the noise";
        }
        // At least 36 voiced marks for period 80, 18 for 145 and 8 for 250.
        EXPECT_GE(voiced, 3200 / c.period - 4);
    }
    // A place beyond half a period is refused, not wrapped.
    TempDir dir;
    dir.write("u.raw", raw_bytes(pulses_then_noise()));
    dir.write("list", "ab a u.raw a:0 -:4800\n");
    // A place of 70 % is beyond half a period and gives exit status 2.
    EXPECT_EQ(run_command(KELVARA_TOOL_DIR "inventory_writer -r 16000 -f 200 -a 0.7 " + dir.file("list") + " " +
                          dir.path() + " g 2>/dev/null").status, 2);
}

TEST(InventoryWriter, DeemphasisAndGainWithoutClipping) {
    TempDir dir;
    std::vector<int16_t> x = pulses_then_noise();
    dir.write("u.raw", raw_bytes(x));
    dir.write("list", "ab a u.raw a:0 -:4800\n");
    struct Case {
        const char* options;
        // 6 dB is 10^(6/20) ≈ 1.9953 and 20 dB is a factor of 10.
        double gain;  // of the stored signal after preemphasis, where nothing is turned down
    };
    for (const Case& c : {Case{"-e 0.4", 1.0}, Case{"-e 0.4 -g 6", 1.9953}, Case{"-g 20", 10.0}}) {
        SCOPED_TRACE(c.options);
        const CommandResult r = run_command(KELVARA_TOOL_DIR "inventory_writer -r 16000 " + std::string(c.options) +
                                            " " + dir.file("list") + " " + dir.path() + " d 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        Inventory inv("d", dir.path().c_str(), 0);
        Unitdata u = inv.get_unit("ab", 'a');
        ASSERT_TRUE(u.found());
        const std::vector<int16_t> y = u.time_signal->get_signal(0, 4799);
        // Without `-e` the check is plain scaling.
        const double c_emph = std::string(c.options).find("-e") != std::string::npos ? 0.4 : 0.0;
        int turned_down = 0;
        // Starts at 1 because each step uses the sample before.
        for (size_t i = 1; i < x.size(); ++i) {
            ASSERT_LE(std::abs(y[i]), 32767);
            EXPECT_LE(std::abs(y[i]), 32000) << i;
            // The output's preemphasis gives back the recording, scaled.
            const double back = y[i] - c_emph * y[i - 1];
            // A sample counts as turned down when it misses by more than 2 plus 0.2 % of the
            // expected value.
            if (std::fabs(back - c.gain * x[i]) > 2 + 0.002 * c.gain * std::abs(x[i])) ++turned_down;
        }
        // At gain 10 the 9000 peaks of the pulses would pass 32767, so the writer must report
        // turning down its one unit.
        if (c.gain < 5) {
            EXPECT_EQ(turned_down, 0);
        } else {  // the loud pulses are turned down, the quiet noise is not
            EXPECT_NE(r.out.find("1 units turned down where they would clip"), std::string::npos) << r.out;
        }
        // Fewer than 3300 of the 4799 compared samples may deviate.
        EXPECT_LT(turned_down, 3300);
    }
}
