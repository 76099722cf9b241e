// MBROLA must accept what the engine writes, with both German voices.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "morvent.h"
#include "mposttra.h"
#include "sentence_lists.h"
#include "test_support.h"

namespace {

// These are the voices every test synthesizes with. mbrola_ready requires both, so a missing voice
// skips the test instead of failing it.
const char* const kVoices[] = {"de1", "de2"};

// The database sits in a directory named like the voice, for example "de1" gives
// "/usr/share/mbrola/de1/de1". Only its existence is checked.
std::string voice_file(const char* voice) { return std::string("/usr/share/mbrola/") + voice + "/" + voice; }

// Fills why with the first missing requirement, which the tests hand to GTEST_SKIP as the skip
// message.
bool mbrola_ready(std::string& why) {
    // "command -v" exits nonzero when mbrola is not on the PATH. Its output is discarded, so only
    // the status counts.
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
    // Stderr is merged into the captured output so mbrola's messages show in failure reports. The
    // wave file is overwritten on each call and never inspected; only the exit status is.
    return run_command("mbrola " + voice_file(voice) + " " + pho + " " + dir.file("out.wav") + " 2>&1");
}

// The sentence through the word and syllable modules to MBROLA lines, with
// the placeholder durations of the sound list.
void write_sentence(const std::vector<std::string>& lines, const std::string& pairs, FILE* out) {
    Syllablelist syllables;
    word_module(lines, syllables, nullptr);
    // A sentence that fails the check writes nothing to the file, and the remaining sentences
    // still follow.
    if (!syllables.check_sentence()) return;
    syllables.pause_commands();
    syllables.reduction(2);
    syllables.intonation_features();
    Soundlist sounds;
    // An ASSERT in a void helper returns only from the helper, so on failure the test goes on with
    // the remaining sentences.
    ASSERT_EQ(syllables.make_soundlist(sounds), 1);
    syllables.write_pho(sounds, out, pairs.c_str());
}

}  // namespace

TEST(MbrolaEndToEnd, SentencesThroughTheProsodyStages) {
    std::string why;
    if (!mbrola_ready(why)) GTEST_SKIP() << why;
    const std::string pairs = read_file(std::string(KELVARA_DATA_DIR) + "imppairs.xxx");
    ASSERT_FALSE(pairs.empty()) << "imppairs.xxx missing from the data directory";

    // Each word line gives transcription, word class and "LEX" with the spelling. Between them,
    // the sentences cover a clause end followed by a spoken-punctuation marker, a question word, a
    // comment and a pause inside a sentence, and nasal and syllabic sounds.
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
    // Every sentence goes into one file, so one mbrola call per voice checks all of them.
    FILE* out = std::fopen(pho.c_str(), "w");
    ASSERT_NE(out, nullptr);
    for (const auto& s : sentences) write_sentence(s, pairs, out);
    // The file is closed before it is read back, so all buffered lines are on disk.
    std::fclose(out);
    const std::string text = read_file(pho);
    // The {Comment:Hallo} command must come out as a comment line, and at least one phoneme line
    // must begin with m, as in "Mann".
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
    // The program reads text on stdin and writes phoneme lines to stdout, with -p naming the data
    // directory.
    CommandResult k = run_command(std::string(KELVARA_BINARY) + " -p " + KELVARA_DATA_DIR + " < " + dir.file("in.txt") +
                                  " > " + pho);
    ASSERT_EQ(k.status, 0);
    const std::string text = read_file(pho);
    // Both sentences reach the output: each ends with its boundary's pause.
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    // Any two lines pass this check; mbrola accepting the file below is the stronger check.
    EXPECT_GE(lines, 2u) << text;
    for (const char* v : kVoices) {
        CommandResult r = synthesize(dir, pho, v);
        EXPECT_EQ(r.status, 0) << v << ": " << r.out << "\n" << text;
    }
}

// Prose through the engine with each duration method and with the prominence
// tree: mbrola accepts the phoneme file with both voices, and the speech runs
// at 4 to 7 syllables a second, pauses left out.
TEST(MbrolaEndToEnd, TrainedDurationAndProminenceModels) {
    std::string why;
    if (!mbrola_ready(why)) GTEST_SKIP() << why;
    std::string prose = read_file(KELVARA_FIXTURE_DIR "prose.txt");
    // Without a blank line find returns npos, and substr then keeps the whole file.
    prose = prose.substr(0, prose.find("\n\n"));  // the first paragraph
    ASSERT_FALSE(prose.empty());
    const struct {
        int use_net, prom_comp;
    } settings[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}, {2, 1}};
    for (const auto& s : settings) {
        SCOPED_TRACE("USENET " + std::to_string(s.use_net) + " PROMCOMP " + std::to_string(s.prom_comp));
        // Each setting gets a fresh private HOME, so each engine reads only this iteration's file.
        PrivateHome home;
        home.write(".kelvararc", "USENET=" + std::to_string(s.use_net) + "\nPROMCOMP=" + std::to_string(s.prom_comp) + "\n");
        TempDir temp;
        const std::string pho = temp.file("out.pho"), listing = temp.file("out.lst");
        {
            // The inner block ends the engine's life before its files are read back.
            Morvent engine("82", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 1);
            // These asserts prove the personal file reached the engine; without them every
            // iteration could be testing the same model.
            ASSERT_EQ(engine.UseNet(), s.use_net);
            ASSERT_EQ(engine.PromComp(), s.prom_comp);
            engine.ChangeVoice(nullptr, "female");
            // The two calls differ only in the second argument: one writes the phoneme file handed
            // to mbrola, the other the listing parsed below.
            EXPECT_EQ(engine.Process(pho.c_str(), 18, prose.c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0);
            EXPECT_EQ(engine.Process(listing.c_str(), 17, prose.c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0);
        }
        // Syllables are the vowel sounds and syllabic consonants of the listing.
        std::istringstream lines(read_file(listing));
        std::string line;
        int syllables = 0;
        long ms = 0;
        while (std::getline(lines, line)) {
            int index = 0, duration = 0;
            char name[16] = {0};
            // Lines that do not have the form "index name - duration" are skipped, and %15s keeps
            // name inside its 16 bytes.
            if (std::sscanf(line.c_str(), "%d %15s - %d", &index, name, &duration) != 3) continue;
            if (std::strcmp(name, "pau") == 0) continue;
            ms += duration;
            // Only the first character decides, so "a:" and "=n" each count one syllable and "m"
            // counts none.
            if (std::strchr("aeiouEIOUyY29@=", name[0])) ++syllables;
        }
        ASSERT_GT(ms, 0);
        // For example, 30 syllables in 6000 ms give 5.0 a second, inside the 4 to 7 range.
        const double rate = syllables * 1000.0 / static_cast<double>(ms);
        EXPECT_GE(rate, 4.0) << syllables << " syllables in " << ms << " ms";
        EXPECT_LE(rate, 7.0) << syllables << " syllables in " << ms << " ms";
        for (const char* v : kVoices) {
            CommandResult r = synthesize(temp, pho, v);
            EXPECT_EQ(r.status, 0) << v << ": " << r.out;
        }
    }
}
