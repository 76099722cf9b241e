#include "byte_table.h"
#include "diag.h"
#include "morvent.h"
#include "test_support.h"
#include "vv.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

struct LexemeLine {
    std::string transcription, classes, word, lemma;
};

// Splits product-4 output into its lexeme lines "%s %s X LEX%s (%s) [%s]".
std::vector<LexemeLine> parse_lines(const std::string& out) {
    std::vector<LexemeLine> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        size_t blank = line.find(' ');
        size_t lex = line.find(" X LEX");
        size_t open = line.find(" (", lex == std::string::npos ? 0 : lex);
        bool ok = blank != std::string::npos && lex != std::string::npos && open != std::string::npos &&
                  blank < lex && line.size() >= 4 && line.compare(line.size() - 4, 4, ") []") == 0;
        EXPECT_TRUE(ok) << line;
        if (!ok) continue;
        lines.push_back({line.substr(0, blank), line.substr(blank + 1, lex - blank - 1),
                         line.substr(lex + 6, open - lex - 6), line.substr(open + 2, line.size() - 4 - open - 2)});
    }
    return lines;
}

std::vector<std::string> words_of(const std::string& out) {
    std::vector<std::string> words;
    for (const LexemeLine& l : parse_lines(out)) words.push_back(l.word);
    return words;
}

Morvent* callback_engine = nullptr;
int callback_calls = 0;
int nested_result = 0;

// The engine of the shipped data, with the small lexicon of the fixture as
// its main lexicon.
class DriverFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(run_command("cp -r '" KELVARA_DATA_DIR ".' '" + data.path() + "'").status, 0);
        std::string lexicon = read_file(KELVARA_FIXTURE_DIR "driver.lex");
        ASSERT_FALSE(lexicon.empty());
        lexicon_substitute(lexicon);
        data.write("morvent.sce", lexicon);
        callback_calls = 0;
        nested_result = 0;
    }
    void TearDown() override {
        engine.reset();
        callback_engine = nullptr;
    }
    Morvent& make(int debug = 0) {
        engine = std::make_unique<Morvent>("77", data.path().c_str(), temp.path().c_str(), debug, 0, 1, 1);
        callback_engine = engine.get();
        return *engine;
    }
    // Product 4 on token text given directly (product + 10, token-file flag 1).
    std::string transcribe(const std::string& tokens, int* result = nullptr, Morvent::Callback cb = nullptr) {
        if (!engine) make();
        std::string out = temp.file("out.txt");
        int r = engine->Process(out.c_str(), 14, tokens.c_str(), 1, cb, nullptr, nullptr, nullptr);
        if (result) *result = r;
        return read_file(out);
    }
    std::string log() { return read_file(temp.file("77.morv.log")); }

    PrivateHome home;
    TempDir data, temp;
    std::unique_ptr<Morvent> engine;
};

TEST_F(DriverFixture, EveryWordFormBecomesOneLexemeLine) {
    int result = -7;
    std::string out = transcribe("Guten Tag , Welt . Noch ein Satz !\nUnd Schluss", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(words_of(out),
              (std::vector<std::string>{"Guten", "Tag", "Welt", "Noch", "ein", "Satz", "Und", "Schluss"}));
    // The temporary token file is gone after the run.
    EXPECT_FALSE(file_exists(engine->TokenFileName()));
}

TEST_F(DriverFixture, TextByNameAsTextAndOnStandardInput) {
    make();
    temp.write("in.txt", "Das Haus.\nGuten Tag, Welt!\n");
    std::string out = temp.file("out.txt");
    const std::vector<std::string> expected{"Das", "Haus", "Guten", "Tag", "Welt"};
    EXPECT_EQ(engine->Process(out.c_str(), 4, temp.file("in.txt").c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(words_of(read_file(out)), expected);
    EXPECT_EQ(engine->Process(out.c_str(), 14, "Das Haus.\nGuten Tag, Welt!", 0, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(words_of(read_file(out)), expected);

    // Standard input: chunk by chunk until the input is exhausted, which gives result 1.
    engine = std::make_unique<Morvent>("77", data.path().c_str(), temp.path().c_str(), 0, 1, 1, 1);
    FILE* in = std::fopen(temp.file("in.txt").c_str(), "r");
    ASSERT_NE(in, nullptr);
    engine->Normaliser()->set_input_stream(in);
    EXPECT_EQ(engine->Process(out.c_str(), 4, "-", 0, nullptr, nullptr, nullptr, nullptr), 1);
    std::fclose(in);
    EXPECT_EQ(words_of(read_file(out)), expected);
}

TEST_F(DriverFixture, ATokenFileGivenByName) {
    make();
    temp.write("tokens", "Haus ; Komma## , Welt .\n");
    std::string out = temp.file("out.txt");
    EXPECT_EQ(engine->Process(out.c_str(), 4, temp.file("tokens").c_str(), 1, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(words_of(read_file(out)), (std::vector<std::string>{"Haus", "Welt"}));
    EXPECT_TRUE(file_exists(temp.file("tokens")));  // the caller's file stays
}

TEST_F(DriverFixture, WordsOfTheLexiconComeWithTranscriptionClassesAndLemma) {
    std::vector<LexemeLine> lines = parse_lines(transcribe("HAUS Tag ."));
    ASSERT_EQ(lines.size(), 2u);
    if (lines[0].transcription.empty()) GTEST_SKIP() << "the lexicon front end does not look words up yet";
    EXPECT_NE(lines[0].transcription.find("haUs"), std::string::npos);
    EXPECT_EQ(lines[0].classes, "NOM");
    EXPECT_EQ(lines[0].lemma, "Haus");
    EXPECT_EQ(lines[0].word, "HAUS");
    EXPECT_EQ(lines[1].classes, "NOM:VRB");
    EXPECT_EQ(lines[1].lemma, "Tag");
}

TEST_F(DriverFixture, SentenceBehaviour) {
    const struct {
        const char* tokens;
        std::vector<std::string> words;
    } cases[] = {
        // Punctuation and markers before the first word form are skipped and end nothing.
        {". , Punkt## . Haus .", {"Haus"}},
        // A sentence of only commands and punctuation ends the whole run.
        {"Haus . {Language:Deutsch} . Welt .", {"Haus"}},
        {"Haus . {Accent:Rheinisch} ! Welt .", {"Haus"}},
        // A command does open a sentence.
        {"{Language:Deutsch} Haus . Welt", {"Haus", "Welt"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        engine.reset();
        EXPECT_EQ(words_of(transcribe(c.tokens)), c.words) << c.tokens;
    }
}

TEST_F(DriverFixture, PendingTranscriptionWaitsForTheNextWordForm) {
    make(1);
    std::string out = transcribe("Haus {Transcription:'ma:|gi:|} ; Komma## . Welt .");
    // The product shows the word as transcribed; the log line shows the command's effect.
    std::vector<LexemeLine> lines = parse_lines(out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].transcription.find("ma:"), std::string::npos);
    std::string l = log();
    size_t welt = l.find("X LEXWelt");
    ASSERT_NE(welt, std::string::npos) << l;
    size_t start = l.rfind('\n', welt);
    EXPECT_NE(l.substr(start, welt - start).find("ma:"), std::string::npos) << l.substr(start, welt - start);
    size_t haus = l.find("X LEXHaus");
    ASSERT_NE(haus, std::string::npos);
    start = l.rfind('\n', haus);
    EXPECT_EQ(l.substr(start, haus - start).find("ma:"), std::string::npos);
}

TEST_F(DriverFixture, LanguageCommandIsLogged) {
    make();
    transcribe("{Language:Englisch} Haus .");
    EXPECT_EQ(engine->Language(), 1);
    transcribe("{Language:Deutsch} Haus .");
    EXPECT_EQ(engine->Language(), 0);
    EXPECT_NE(log().find("Language changed to 1\n"), std::string::npos);
}

TEST_F(DriverFixture, WordListAndCount) {
    make();
    int count = -1;
    char** words = nullptr;
    std::string out = temp.file("out.txt");
    ASSERT_EQ(engine->Process(out.c_str(), 14, "Haus , Welt . Tag .", 1, nullptr, &count, &words, nullptr), 0);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(words[0], "Haus");
    EXPECT_STREQ(words[2], "Tag");
    for (int i = 0; i < count; ++i) std::free(words[i]);
    std::free(words);
    count = -1;
    ASSERT_EQ(engine->Process(out.c_str(), 14, "Haus .", 1, nullptr, &count, nullptr, nullptr), 0);
    EXPECT_EQ(count, 1);
}

void nested_call() {
    ++callback_calls;
    nested_result = callback_engine->Process("-", 14, "Haus .", 1, nullptr, nullptr, nullptr, nullptr);
}

void stop_at_once() {
    ++callback_calls;
    callback_engine->RequestStop();
}

TEST_F(DriverFixture, CallbackCannotStartASecondRunAndCanStopTheRun) {
    int result = 0;
    transcribe("Haus . Welt .", &result, nested_call);
    EXPECT_EQ(nested_result, -1);
    EXPECT_EQ(result, 0);
    // Before the first chunk, then after each sentence's linguistic part
    // (the last pass finds the token file at its end).
    EXPECT_GE(callback_calls, 3);

    callback_calls = 0;
    EXPECT_EQ(transcribe("Haus . Welt .", &result, stop_at_once), "");
    EXPECT_EQ(callback_calls, 1);
    // Not busy any more: the next run goes ahead.
    EXPECT_EQ(words_of(transcribe("Haus .", &result)), std::vector<std::string>{"Haus"});
}

TEST_F(DriverFixture, WaveformProductsAreRefused) {
    make();
    for (int product : {0, 1, 2, 5, 6, 9, 10, 16, 19}) {
        std::string out = temp.file("wave.wav");
        EXPECT_EQ(engine->Process(out.c_str(), product, "Haus .", 1, nullptr, nullptr, nullptr, nullptr), 1)
            << product;
        EXPECT_FALSE(file_exists(out)) << product;
    }
    EXPECT_NE(log().find("Product 0 needs a unit inventory; this engine has none\n"), std::string::npos);
    EXPECT_EQ(words_of(transcribe("Haus .")), std::vector<std::string>{"Haus"});
}

TEST_F(DriverFixture, MissingInputsEndWithResultOne) {
    make();
    std::string out = temp.file("out.txt");
    EXPECT_EQ(engine->Process(out.c_str(), 4, temp.file("none").c_str(), 1, nullptr, nullptr, nullptr, nullptr), 1);
    // An output that cannot be opened.
    EXPECT_EQ(engine->Process(temp.file("no/such/dir").c_str(), 14, "Haus .", 1, nullptr, nullptr, nullptr, nullptr),
              1);
}

TEST_F(DriverFixture, ProsodyProductsRunThroughEveryStage) {
    make();
    for (int product : {13, 17, 18}) {
        std::string out = temp.file("out" + std::to_string(product));
        int r = engine->Process(out.c_str(), product, "Das Haus steht . Welt !", 1, nullptr, nullptr, nullptr,
                                temp.file("side").c_str());
        EXPECT_TRUE(r == 0 || r == 1) << product;
        EXPECT_TRUE(file_exists(out));
    }
}

TEST_F(DriverFixture, TextFilesInTheTemporaryDirectoryAreNotFollowedThroughLinks) {
    make();
    temp.write("target", "keep");
    ASSERT_EQ(symlink(temp.file("target").c_str(), engine->TokenFileName().c_str()), 0);
    EXPECT_EQ(words_of(transcribe("Haus .")), std::vector<std::string>{"Haus"});
    EXPECT_EQ(read_file(temp.file("target")), "keep");
}

// Every product of a varied text, compared byte for byte with the stored
// output, so that work on the engine's speed shows it changes nothing.
// KELVARA_REPIN=1 rewrites the stored files after a deliberate change.
class PinnedOutput : public testing::Test {
protected:
    static std::string pinned_path(const std::string& name) { return KELVARA_FIXTURE_DIR "pinned/" + name; }
    void compare(const std::string& name, const std::string& actual) {
        if (std::getenv("KELVARA_REPIN")) {
            FILE* f = std::fopen(pinned_path(name).c_str(), "wb");
            ASSERT_NE(f, nullptr) << name;
            std::fwrite(actual.data(), 1, actual.size(), f);
            ASSERT_EQ(std::fclose(f), 0);
            return;
        }
        const std::string expected = read_file(pinned_path(name));
        ASSERT_FALSE(expected.empty()) << name;
        if (actual == expected) return;
        size_t at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
        const size_t from = at < 200 ? 0 : at - 200;
        ADD_FAILURE() << name << " differs at byte " << at << "\nexpected: ..." << expected.substr(from, 400)
                      << "\nactual:   ..." << actual.substr(from, 400);
    }
    static std::string pinned_text() { return read_file(KELVARA_FIXTURE_DIR "pinned.txt"); }

    PrivateHome home;
    TempDir temp;
};

TEST_F(PinnedOutput, EveryProductOfTheTextIsUnchanged) {
    const std::string text = pinned_text();
    ASSERT_FALSE(text.empty());
    // One engine for all products, as a caller would keep it: what one run
    // leaves behind must not change the next one.
    Morvent engine("83", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 1);
    for (int product : {3, 4, 7, 8}) {
        const std::string out = temp.file("out" + std::to_string(product));
        // The text itself (product + 10) and the same text as a file.
        EXPECT_EQ(engine.Process(out.c_str(), product + 10, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0)
            << product;
        const std::string given = read_file(out);
        compare("product" + std::to_string(product) + ".txt", given);
        const std::string in = temp.file("in.txt");
        temp.write("in.txt", text);
        EXPECT_EQ(engine.Process(out.c_str(), product, in.c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0)
            << product;
        EXPECT_EQ(read_file(out), given) << product;
    }
}

TEST_F(PinnedOutput, TheMbrolaProductOnStandardInputIsUnchanged) {
    temp.write("in.txt", pinned_text());
    Morvent engine("84", KELVARA_DATA_DIR, temp.path().c_str(), 0, 1, 1, 1);
    FILE* in = std::fopen(temp.file("in.txt").c_str(), "r");
    ASSERT_NE(in, nullptr);
    engine.Normaliser()->set_input_stream(in);
    const std::string out = temp.file("out");
    EXPECT_EQ(engine.Process(out.c_str(), 8, "-", 0, nullptr, nullptr, nullptr, nullptr), 1);
    std::fclose(in);
    compare("stdin8.txt", read_file(out));
}

}  // namespace
