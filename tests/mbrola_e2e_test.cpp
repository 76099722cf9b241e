// MBROLA must accept what the engine writes, with both German voices.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mposttra.h"
#include "sentence_lists.h"
#include "test_support.h"

namespace {

const char* const kVoices[] = {"de1", "de2"};

std::string voice_file(const char* voice) { return std::string("/usr/share/mbrola/") + voice + "/" + voice; }

bool mbrola_ready(std::string& why) {
    if (run_command("command -v mbrola >/dev/null 2>&1").status != 0) {
        why = "mbrola is not installed (../shared/tools/install-mbrola de1 de2)";
        return false;
    }
    for (const char* v : kVoices)
        if (!file_exists(voice_file(v))) {
            why = std::string("MBROLA voice ") + v + " is not installed";
            return false;
        }
    return true;
}

// mbrola's exit status and messages for a phoneme file, with one voice.
CommandResult synthesize(const TempDir& dir, const std::string& pho, const char* voice) {
    return run_command("mbrola " + voice_file(voice) + " " + pho + " " + dir.file("out.wav") + " 2>&1");
}

// The sentence through the word and syllable modules to MBROLA lines, with
// the placeholder durations of the sound list.
void write_sentence(const std::vector<std::string>& lines, const std::string& pairs, FILE* out) {
    Syllablelist syllables;
    word_module(lines, syllables, nullptr);
    if (!syllables.check_sentence()) return;
    syllables.pause_commands();
    syllables.reduction(2);
    syllables.intonation_features();
    Soundlist sounds;
    ASSERT_EQ(syllables.make_soundlist(sounds), 1);
    syllables.write_pho(sounds, out, pairs.c_str());
}

}  // namespace

TEST(MbrolaEndToEnd, SentencesThroughTheProsodyStages) {
    std::string why;
    if (!mbrola_ready(why)) GTEST_SKIP() << why;
    const std::string pairs = read_file(std::string(KELVARA_DATA_DIR) + "imppairs.xxx");
    ASSERT_FALSE(pairs.empty()) << "imppairs.xxx missing from the data directory";

    const std::vector<std::vector<std::string>> sentences = {
        {"'de:6| ART LEXDer", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", ";", "'pUNkt| NAM LEXPunkt## ##", "."},
        {"'ve:6| PRO LEXWer", "'kOmt| VRB LEXkommt", "?"},
        {"{Comment:Hallo}", "'?aU|t@| NOM LEXAuto", "'fE:Rt| VRB LEXf\xE4hrt", "{Pause:300}", "'SnEl| ADD LEXschnell", "!"},
        {"'jE|d=n| PRO LEXjeden", "'ta:k| NOM LEXTag", "'tRIN|k=n| VRB LEXtrinken", "'vi:6| PRO LEXwir",
         "'kaf|e:| NOM LEXKaffee", "?"},
        {"'Sa~|sO~| NOM LEXChanson", "'bROY|C@n| VRB LEXbrauchen", "'?OY|Ro:| NOM LEXEuro", "'k2:|n=n| VRB LEXk\xF6nnen",
         "'y:|b=6| PPR LEX\xFC" "ber", "'Re|sta|RA+| NOM LEXRestaurant", "."},
    };
    TempDir dir;
    const std::string pho = dir.file("sentences.pho");
    FILE* out = std::fopen(pho.c_str(), "w");
    ASSERT_NE(out, nullptr);
    for (const auto& s : sentences) write_sentence(s, pairs, out);
    std::fclose(out);
    const std::string text = read_file(pho);
    EXPECT_NE(text.find("; Hallo\n"), std::string::npos);
    EXPECT_NE(text.find("\nm"), std::string::npos);
    for (const char* v : kVoices) {
        CommandResult r = synthesize(dir, pho, v);
        EXPECT_EQ(r.status, 0) << v << ": " << r.out << "\n" << text;
    }
}

TEST(MbrolaEndToEnd, CommandLineProgramOutput) {
    std::string why;
    if (!mbrola_ready(why)) GTEST_SKIP() << why;
    TempDir dir;
    dir.write("in.txt", "Der Mann kommt. Wer kommt?\n");
    const std::string pho = dir.file("out.pho");
    CommandResult k = run_command(std::string(KELVARA_BINARY) + " -p " + KELVARA_DATA_DIR + " < " + dir.file("in.txt") +
                                  " > " + pho);
    ASSERT_EQ(k.status, 0);
    const std::string text = read_file(pho);
    // Both sentences reach the output: each ends with its boundary's pause.
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_GE(lines, 2u) << text;
    for (const char* v : kVoices) {
        CommandResult r = synthesize(dir, pho, v);
        EXPECT_EQ(r.status, 0) << v << ": " << r.out << "\n" << text;
    }
}
