// The waveform of a varied text, for each voice the build has and every
// synthesis method, duration correction and join optimisation, by a named
// input file and by standard input, pinned as a checksum of the output file:
// work on the signal path's speed must not change one sample.
//
// The checksums live in fixtures/pinned/waveform-<voice>.txt, one line per
// case. When the samples change on purpose (a voice recorded anew), run
// this test once with KELVARA_REPIN=1: it rewrites the files of the voices
// present, and the diff shows which cases moved.
#include "morvent.h"
#include "synthetic_voice.h"
#include "vv.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Inline settings put before the text; each case is one run of the driver.
const char* const kSettings[] = {
    "",
    "{SynthesisMethod:-1}",
    "{SynthesisMethod:1}",
    "{SynthesisMethod:2}",
    "{DurationCorrection:0}",
    "{DurationCorrection:1}",
    "{DurationCorrection:2}",
    "{DurationCorrection:3}",
    "{SynthesisMethod:1} {DurationCorrection:1}",
    "{Optimize:MEL-CEPSTRUM}",
    "{Optimize:MEL-FILTERBANK}",
    "{Optimize:FFT-CEPSTRUM}",
    "{Optimize:FFT-SPECTRUM}",
    "{SynthesisMethod:-1} {Optimize:MEL-CEPSTRUM}",
    "{SynthesisMethod:2} {Optimize:FFT-SPECTRUM}",
    "{DurationCorrection:0} {Optimize:MEL-FILTERBANK}",
    "{Preemphasis:0}",
    "{Preemphasis:0.9} {SynthesisMethod:1}",
    "{DiphoneOffset:0.7}",
};
// Settings also read from standard input, whose chunks differ from a file's.
const char* const kStdinSettings[] = {"", "{SynthesisMethod:-1}", "{SynthesisMethod:1}", "{SynthesisMethod:2}",
                                      "{DurationCorrection:0}", "{Optimize:MEL-CEPSTRUM}"};
// Containers other than WAV, for the plain setting: AU swaps the bytes.
const char* const kOtherContainers[] = {".au", ".raw"};

uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(uint64_t v) {
    char b[17];
    std::snprintf(b, sizeof b, "%016" PRIx64, v);
    return b;
}

struct PinnedVoice {
    const char* name;     // the voice's name in the pinned file
    const char* engine;   // the voice the engine is given: "female" or "male"
    bool synthetic;       // the build's synthetic inventory, always there
};

const PinnedVoice kVoices[] = {
    {"synta", "female", true},
    {"female", "female", false},
    {"male", "male", false},
};

class PinnedWaveform : public testing::TestWithParam<PinnedVoice> {
protected:
    void SetUp() override {
        const PinnedVoice& v = GetParam();
        if (v.synthetic) {
            synthetic = std::make_unique<SyntheticVoice>(v.engine, "synta");
            voice_dir = synthetic->path();
            // The synthetic voice holds the units of these words only.
            text = "Mama ha. Haus, Mama ha! Ha? {Pitch:30} Mama, Haus ha.\nHaus Mama.\n";
        } else {
            voice_dir = KELVARA_DATA_DIR "voices/";
            if (!file_exists(voice_dir + v.name + ".ind"))
                GTEST_SKIP() << "the voice " << v.name << " was not recorded (the build records it when mbrola "
                             << "and its voices are installed: tools/install-mbrola)";
            text = read_file(KELVARA_FIXTURE_DIR "pinned.txt");
            ASSERT_FALSE(text.empty());
        }
    }

    // An engine of the voice; `bits` 8 with `mulaw` 0 or 1 for 8-bit output.
    std::unique_ptr<Morvent> engine(int read_stdin, int bits = 16, int mulaw = 1) {
        auto e = std::make_unique<Morvent>("85", KELVARA_DATA_DIR, temp.path().c_str(), 0, read_stdin, 1, 0);
        e->SetBitsPerSample(bits);
        e->SetMulawFlag(mulaw);
        EXPECT_EQ(e->ChangeVoice(voice_dir.c_str(), GetParam().engine), 1);
        EXPECT_TRUE(e->HasInventory());
        return e;
    }

    // The output of one case: the text with `setting` before it, from a
    // named file or from standard input, into a file of `container`.
    std::string render(Morvent& e, const std::string& setting, bool from_stdin, const std::string& container) {
        temp.write("in.txt", setting.empty() ? text : setting + " " + text);
        const std::string out = temp.file("out" + container);
        std::remove(out.c_str());
        if (from_stdin) {
            FILE* in = std::fopen(temp.file("in.txt").c_str(), "r");
            EXPECT_NE(in, nullptr);
            if (!in) return "";
            e.Normaliser()->set_input_stream(in);
            e.Process(out.c_str(), 0, "-", 0, nullptr, nullptr, nullptr, nullptr);
            std::fclose(in);
        } else {
            EXPECT_EQ(e.Process(out.c_str(), 0, temp.file("in.txt").c_str(), 0, nullptr, nullptr, nullptr, nullptr),
                      0)
                << setting;
        }
        return read_file(out);
    }

    std::string pinned_path() const {
        return std::string(KELVARA_FIXTURE_DIR "pinned/waveform-") + GetParam().name + ".txt";
    }

    PrivateHome home;
    TempDir temp;
    std::unique_ptr<SyntheticVoice> synthetic;
    std::string voice_dir;
    std::string text;
};

TEST_P(PinnedWaveform, EverySettingGivesThePinnedSamples) {
    // Case name -> checksum of the output file.
    std::map<std::string, std::string> actual;
    auto run = [&](Morvent& e, const char* route, const std::string& setting, const std::string& container) {
        const std::string bytes = render(e, setting, std::string(route) == "stdin", container);
        EXPECT_GT(bytes.size(), 8000u) << route << " " << container << " " << setting;
        actual[std::string(route) + " " + container + " " + (setting.empty() ? "-" : setting)] = hex(fnv1a(bytes));
    };
    {
        std::unique_ptr<Morvent> by_name = engine(0);
        for (const char* s : kSettings) run(*by_name, "file", s, ".wav");
        for (const char* c : kOtherContainers) run(*by_name, "file", "", c);
    }
    // Standard input runs dry once per engine: an engine per case.
    for (const char* s : kStdinSettings) run(*engine(1), "stdin", s, ".wav");
    // 8-bit samples, mu-law and linear.
    for (int mulaw : {1, 0}) run(*engine(0, 8, mulaw), mulaw ? "file-8bit-mulaw" : "file-8bit-linear", "", ".wav");

    if (std::getenv("KELVARA_REPIN")) {
        FILE* f = std::fopen(pinned_path().c_str(), "w");
        ASSERT_NE(f, nullptr) << pinned_path();
        for (const auto& [key, sum] : actual) std::fprintf(f, "%s %s\n", sum.c_str(), key.c_str());
        ASSERT_EQ(std::fclose(f), 0);
        return;
    }
    std::map<std::string, std::string> expected;
    std::istringstream lines(read_file(pinned_path()));
    for (std::string line; std::getline(lines, line);) {
        const size_t blank = line.find(' ');
        if (blank != std::string::npos) expected[line.substr(blank + 1)] = line.substr(0, blank);
    }
    ASSERT_FALSE(expected.empty()) << pinned_path() << " is missing: run once with KELVARA_REPIN=1";
    for (const auto& [key, sum] : actual) {
        const auto it = expected.find(key);
        if (it == expected.end())
            ADD_FAILURE() << "no pinned checksum for " << key;
        else
            EXPECT_EQ(sum, it->second) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Voices, PinnedWaveform, testing::ValuesIn(kVoices),
                         [](const testing::TestParamInfo<PinnedVoice>& info) { return std::string(info.param.name); });

}  // namespace
