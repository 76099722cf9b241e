// Hostile inputs that once crashed the engine or made it write phoneme lines
// MBROLA refuses. Each file of fixtures/crash/ goes through every text product.
#include "morvent.h"
#include "test_support.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> crash_inputs() {
    std::vector<std::string> names;
    const std::string dir = KELVARA_FIXTURE_DIR "crash/";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(dir + e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Why a line of a phoneme file is not valid MBROLA input, or empty: a
// phoneme, a duration above 0 and pairs of a position in 0..100 and a
// pitch above 0 Hz.
std::string pho_fault(const std::string& line) {
    if (line.empty() || line[0] == ';') return "";
    std::istringstream in(line);
    std::string name;
    long duration = 0;
    if (!(in >> name >> duration)) return "no phoneme and duration";
    if (duration <= 0) return "duration not above 0";
    double pos, hz;
    while (in >> pos) {
        if (!(in >> hz)) return "position without pitch";
        if (pos < 0 || pos > 100) return "position outside 0..100";
        if (!(hz > 0)) return "pitch not above 0 Hz";
    }
    if (!in.eof()) return "text after the pitch points";
    return "";
}

class CrashReplay : public testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Morvent>("78", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 1);
    }
    void TearDown() override {
        engine.reset();
    }
    PrivateHome home;
    TempDir temp;
    std::unique_ptr<Morvent> engine;
};

TEST_F(CrashReplay, EveryTextProductSurvivesTheInputs) {
    const std::vector<std::string> inputs = crash_inputs();
    ASSERT_FALSE(inputs.empty());
    for (const std::string& input : inputs) {
        const std::string text = read_file(input);
        for (int product : {3, 4, 7, 8}) {
            SCOPED_TRACE(input + " product " + std::to_string(product));
            const std::string out = temp.file("out");
            const int r = engine->Process(out.c_str(), product + 10, text.c_str(), 0, nullptr, nullptr, nullptr,
                                          nullptr);
            EXPECT_TRUE(r == 0 || r == 1) << r;
            if (product != 8) continue;
            const std::string pho = read_file(out);
            std::istringstream lines(pho);
            std::string line;
            while (std::getline(lines, line)) EXPECT_EQ(pho_fault(line), "") << line;
        }
    }
}

// MBROLA itself is the judge of the phoneme lines: it must render what the
// engine writes for every input without a warning (an unknown diphone, a
// segment too long, pitch points it cannot place) and without failing.
TEST_F(CrashReplay, MbrolaAcceptsEveryLineWrittenForTheInputs) {
    const std::string voice = "/usr/share/mbrola/de1/de1";
    if (run_command("command -v mbrola >/dev/null 2>&1").status != 0)
        GTEST_SKIP() << "mbrola is not installed (tools/install-mbrola de1)";
    if (!file_exists(voice)) GTEST_SKIP() << "MBROLA voice de1 is not installed";
    int rendered = 0;
    for (const std::string& input : crash_inputs()) {
        SCOPED_TRACE(input);
        const std::string out = temp.file("out.pho");
        const int r = engine->Process(out.c_str(), 18, read_file(input).c_str(), 0, nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(r == 0 || r == 1) << r;
        if (read_file(out).empty()) continue;
        ++rendered;
        const CommandResult m = run_command("mbrola " + voice + " " + out + " " + temp.file("out.wav") + " 2>&1");
        EXPECT_EQ(m.status, 0) << m.out;
        EXPECT_EQ(m.out, "");
    }
    EXPECT_GT(rendered, 0);
}

// Pitch sampling walked the whole command list at every 20 ms point, so a
// sentence of many words took hours; it must stay near linear.
// A hang shows as the test's timeout; how the time grows with the length of
// a sentence is measured by bench/sentence_length_bench.
TEST_F(CrashReplay, OneVeryLongSentenceIsWrittenWhole) {
    std::string text;
    for (int i = 0; i < 60000; ++i) text += "Haus ";
    const std::string out = temp.file("out");
    EXPECT_EQ(engine->Process(out.c_str(), 18, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_GT(read_file(out).size(), 60000u * 3);
}

// A command value outside its range is clamped: it neither stops the
// sentence (-1 once ended it) nor overflows (caught by the sanitizer build).
TEST_F(CrashReplay, CommandValuesLoseNoText) {
    const std::string reference = temp.file("reference");
    ASSERT_EQ(engine->Process(reference.c_str(), 18, "Das Haus ist sch\xF6n.", 0, nullptr, nullptr, nullptr,
                              nullptr),
              0);
    const auto sounds = [](const std::string& pho) {
        std::string names;
        std::istringstream lines(pho);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != ';' && line[0] != '_') names += line.substr(0, line.find(' ')) + " ";
        return names;
    };
    const std::string expected = sounds(read_file(reference));
    ASSERT_NE(expected.find("S 2: n"), std::string::npos) << expected;
    for (const char* command : {"WordProminence", "ChangeWordProminence", "BoundaryStrength", "BorderProminence",
                                "SetReductionLevel", "Pause", "Plosivdur", "SetSingingTempo", "Pitch"}) {
        for (const char* value : {"-1", "2147483647", "-2147483648", "99999999999999999999"}) {
            const std::string text =
                std::string("Das {") + command + ":" + value + "} Haus {Emphasis:on} ist {" + command + ":" + value +
                "} sch\xF6n.";
            SCOPED_TRACE(text);
            const std::string out = temp.file("out");
            EXPECT_EQ(engine->Process(out.c_str(), 18, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0);
            const std::string got = sounds(read_file(out));
            EXPECT_NE(got.find("S 2: n"), std::string::npos) << got;
        }
    }
}

}  // namespace
