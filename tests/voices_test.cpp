// The recorded German voices end to end: German prose rendered through the
// waveform product against the same text's MBROLA lines (its sound list's
// durations and pitch contour) and against mbrola's own rendering of them.
#include <gtest/gtest.h>

#include <cmath>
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
};
const Voice kVoices[] = {{"female", "de1"}, {"male", "de2"}};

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

std::vector<int16_t> read_wav(const std::string& path) {
    std::vector<int16_t> s;
    int rate = 0;
    std::string error;
    EXPECT_TRUE(wav::read(path, s, rate, error)) << path << ": " << error;
    EXPECT_EQ(rate, 16000) << path;
    return s;
}

}  // namespace

TEST(RecordedVoices, ProseMatchesItsSoundListWithoutClicks) {
    for (const Voice& v : kVoices) {
        const std::string why = missing(v);
        if (!why.empty()) GTEST_SKIP() << why;
    }
    PrivateHome home;
    TempDir temp;
    for (const Voice& v : kVoices) {
        Morvent engine("18", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 0);
        ASSERT_EQ(engine.ChangeVoice(nullptr, v.name), 1) << v.name;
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
        }
    }
}
