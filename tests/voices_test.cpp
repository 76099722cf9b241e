// The recorded German voices end to end: German prose rendered through the
// waveform product against the same text's MBROLA lines (its sound list's
// durations and pitch contour) and against mbrola's own rendering of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "morvent.h"
#include "speech_measure.h"
#include "test_support.h"
#include "wav.h"

namespace {

struct Voice {
    const char* name;
    const char* mbrola;
    double pitch;  // Hz, the recording's flat pitch
};
const Voice kVoices[] = {{"female", "de1", 177.7778}, {"male", "de2", 64}};

const char* const kSentences[] = {
    "Der Zug nach Berlin f\xE4hrt um acht Uhr ab.",
    "Wer nichts wei\xDF, muss alles glauben.",
    "Hat man dies getan, so findet auch ein Blinder alleine den Weg ins Flugzeug.",
    "Alle gehen auf die Startbahn und setzen das Flugzeug St\xFC" "ck f\xFCr St\xFC" "ck zusammen.",
};

std::string mbrola_database(const Voice& v) { return std::string(KELVARA_MBROLA_VOICES) + v.mbrola + "/" + v.mbrola; }

// Why a voice cannot be checked here, empty when it can.
std::string missing(const Voice& v) {
    if (!file_exists(std::string(KELVARA_DATA_DIR) + "voices/" + v.name + ".ind"))
        return std::string("the voice ") + v.name + " was not recorded (the build records it when mbrola and its voice " +
               v.mbrola + " are installed: tools/install-mbrola)";
    if (run_command("command -v mbrola >/dev/null 2>&1").status != 0) return "mbrola is not installed";
    if (!file_exists(mbrola_database(v))) return std::string("the mbrola voice ") + v.mbrola + " is not installed";
    return "";
}

std::string any_missing() {
    for (const Voice& v : kVoices)
        if (!missing(v).empty()) return missing(v);
    return "";
}

std::vector<int16_t> read_wav(const std::string& path) {
    std::vector<int16_t> s;
    int rate = 0;
    std::string error;
    EXPECT_TRUE(wav::read(path, s, rate, error)) << path << ": " << error;
    EXPECT_EQ(rate, 16000) << path;
    return s;
}

}  // namespace

// Also, against mbrola's rendering of the same lines: vowels as periodic
// and the same level.
TEST(RecordedVoices, ProseMatchesItsSoundListWithoutClicks) {
    if (!any_missing().empty()) GTEST_SKIP() << any_missing();
    PrivateHome home;
    TempDir temp;
    for (const Voice& v : kVoices) {
        Morvent engine("18", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 0);
        ASSERT_EQ(engine.ChangeVoice(nullptr, v.name), 1) << v.name;
        VoiceComparison comparison;
        int n = 0;
        for (const char* text : kSentences) {
            SCOPED_TRACE(std::string(v.name) + ": " + text);
            const std::string base = temp.file(std::string(v.name) + std::to_string(++n));
            ASSERT_EQ(engine.Process((base + ".wav").c_str(), 10, text, 0, nullptr, nullptr, nullptr, nullptr), 0);
            ASSERT_EQ(engine.Process((base + ".pho").c_str(), 18, text, 0, nullptr, nullptr, nullptr, nullptr), 0);
            const std::vector<PhoSound> pho = read_pho(read_file(base + ".pho"));
            const std::vector<int16_t> ours = read_wav(base + ".wav");
            ASSERT_GT(pho_ms(pho), 0);
            ASSERT_FALSE(ours.empty());

            const double ms = ours.size() / 16.0;
            EXPECT_LT(std::fabs(ms - pho_ms(pho)) / pho_ms(pho), 0.02) << ms << " ms for " << pho_ms(pho);
            const double f0 = median_pitch_error(frame_pitch(ours, 16000), pho);
            EXPECT_GE(f0, 0) << "no voiced frame";
            EXPECT_LT(f0, 0.05);

            // Speech has steps that stand out of its own (bursts, the noise of
            // fricatives); mbrola's rendering of the same lines, which has no
            // joins inside sounds, says how many. Clicks at joins would add one
            // a join, dozens a sentence.
            const CommandResult r = run_command("mbrola -e " + mbrola_database(v) + " " + base + ".pho " + base +
                                                "-mbrola.wav 2>&1");
            ASSERT_EQ(r.status, 0) << r.out;
            const std::vector<int16_t> theirs = read_wav(base + "-mbrola.wav");
            const size_t our_clicks = sample_step_clicks(ours, 16000, 2.0, 2000).size();
            const size_t their_clicks = sample_step_clicks(theirs, 16000, 2.0, 2000).size();
            EXPECT_LE(our_clicks, 2 * their_clicks + 4);
            comparison.add(std::to_string(n), pho, ours, theirs, 16000);
        }
        SCOPED_TRACE(std::string(v.name) + ":\n" + comparison.report());
        EXPECT_GE(comparison.periodicity(), comparison.reference_periodicity() - 0.03);
        EXPECT_LE(std::fabs(comparison.level_db()), 1.5);
    }
}

namespace {

struct DecodedUnit {
    std::string name;
    long offset = 0, length = 0;  // in samples of the signal file
    std::vector<std::pair<long, int>> marks;               // position, type
    std::vector<std::pair<long, std::string>> markers;     // position, name
};

// The voice's units as the inventory decoder reads them.
std::vector<DecodedUnit> decoded(const Voice& v) {
    const CommandResult r = run_command(std::string(KELVARA_TOOL_DIR) + "inventory_decoder " + KELVARA_DATA_DIR +
                                        "voices/ " + v.name);
    EXPECT_EQ(r.status, 0);
    std::vector<DecodedUnit> units;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string tag, word;
        w >> tag;
        if (tag == "unit") {
            DecodedUnit u;
            long bytes = 0;
            w >> u.name >> word >> word >> bytes >> u.length;
            u.offset = bytes / 2;
            units.push_back(u);
        } else if (tag == "pm" && !units.empty()) {
            long position = 0;
            int type = 0;
            w >> position >> type;
            units.back().marks.push_back({position, type});
        } else if (tag == "mrk" && !units.empty()) {
            long position = 0;
            w >> position >> word;
            units.back().markers.push_back({position, word});
        }
    }
    return units;
}

}  // namespace

// Every unit sounds through (mbrola renders a diphone it lacks as silence,
// which the recorder avoids), and voiced periods keep the recording's
// period: the pitch marks lie on its grid.
TEST(RecordedVoices, UnitsSoundThroughOnTheirPeriodGrid) {
    if (!any_missing().empty()) GTEST_SKIP() << any_missing();
    for (const Voice& v : kVoices) {
        SCOPED_TRACE(v.name);
        const std::string signal = read_file(std::string(KELVARA_DATA_DIR) + "voices/" + v.name + ".ts");
        auto sample = [&](long i) {
            return static_cast<int16_t>(static_cast<uint8_t>(signal[2 * i]) | static_cast<uint8_t>(signal[2 * i + 1]) << 8);
        };
        const double period = 16000.0 / v.pitch;
        std::string silent;
        int silent_count = 0;
        long voiced = 0, off_grid = 0;
        for (const DecodedUnit& u : decoded(v)) {
            ASSERT_LE(2 * (u.offset + u.length), static_cast<long>(signal.size())) << u.name;
            // A sound (not a closure, glottal stop or pause) with 10 ms of digital silence.
            for (size_t m = 0; m + 1 < u.markers.size(); ++m) {
                const std::string& name = u.markers[m].second;
                if (name[0] == '_' || name[0] == '?' || name == "PAU") continue;
                long run = 0, longest = 0;
                for (long i = u.markers[m].first; i < u.markers[m + 1].first; ++i) {
                    run = sample(u.offset + i) == 0 ? run + 1 : 0;
                    longest = std::max(longest, run);
                }
                if (longest >= 160) {
                    ++silent_count;
                    if (silent.size() < 300) silent += " " + u.name + ":" + name;
                }
            }
            for (size_t k = 0; k + 2 < u.marks.size(); ++k)
                if (u.marks[k].second == 2 && u.marks[k + 1].second == 2) {
                    ++voiced;
                    const double length = static_cast<double>(u.marks[k + 1].first - u.marks[k].first);
                    if (std::fabs(length - period) > 1.0) ++off_grid;
                }
        }
        EXPECT_EQ(silent_count, 0) << "silent sounds:" << silent;
        EXPECT_GT(voiced, 10000);
        EXPECT_EQ(off_grid, 0) << "of " << voiced << " voiced periods";
    }
}
