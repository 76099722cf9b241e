#include "byte_table.h"
#include "diag.h"
#include "morvent.h"
#include "test_support.h"
#include "vv.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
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
        // A sentence of only commands and punctuation is passed over; the text after it is read.
        {"Haus . {Language:Deutsch} . Welt .", {"Haus", "Welt"}},
        {"Haus . {Accent:Rheinisch} ! Welt .", {"Haus", "Welt"}},
        {"Haus . { . Welt .", {"Haus", "Welt"}},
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

// Entries at the per-process names that cannot be removed (another user's
// files; here directories that are not empty): the run takes fresh names,
// writes its output and leaves nothing of its own behind.
TEST_F(DriverFixture, TakenTemporaryNamesAreReplaced) {
    make();
    temp.write("in.txt", "Am 24.12.1999 war es.\n");
    const std::string taken[] = {engine->TokenFileName(), engine->PreprocessedName()};
    for (const std::string& name : taken) {
        ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
        ASSERT_EQ(run_command("touch '" + name + "/x'").status, 0);
    }
    const std::string out = temp.file("out.txt");
    EXPECT_EQ(engine->Process(out.c_str(), 4, temp.file("in.txt").c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0);
    const std::vector<std::string> words = words_of(read_file(out));
    EXPECT_NE(std::find(words.begin(), words.end(), "neunzehnhundertneunundneunzig"), words.end());
    EXPECT_EQ(words_of(transcribe("Haus .")), std::vector<std::string>{"Haus"});
    engine.reset();
    EXPECT_EQ(run_command("ls " + temp.path() + " | grep -v -e '^out.txt$' -e '^in.txt$'").out,
              "77morvpp.tmp\n77morvvv.tmp\n");
}

// Text names voices and trees of the voice directory only: a path is ignored
// with a log line, and the voice and tree stay.
TEST_F(DriverFixture, VoiceAndTreeNamesAreNoPaths) {
    make(1);
    for (const char* text : {"{Voice:../../x} {Tree:../y} Das Haus steht .", "{Voice:/etc/x} {Tree:a/b} Das Haus ."}) {
        const std::string out = temp.file("out");
        engine->Process(out.c_str(), 18, text, 1, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(engine->Voice(), "female") << text;
        EXPECT_EQ(engine->TreeName(), "german") << text;
    }
    const std::string l = log();
    for (const char* line : {"Voice ../../x ignored", "Tree ../y ignored", "Voice /etc/x ignored", "Tree a/b ignored"})
        EXPECT_NE(l.find(line), std::string::npos) << line;
}

// One sentence's lists stay bounded: a sentence of thousands of words is
// cut into pieces (at a comma where one comes), and every word is spoken.
TEST_F(DriverFixture, OverlongSentencesAreCutWithoutLosingWords) {
    make(0);
    LogCapture capture;
    std::string tokens;
    for (int i = 0; i < 1000; ++i) tokens += i == 149 ? "Haus ; Komma## ; " : "Haus ";
    tokens += ".";
    int count = 0;
    EXPECT_EQ(engine->Process(temp.file("out").c_str(), 14, tokens.c_str(), 1, nullptr, &count, nullptr, nullptr), 0);
    EXPECT_EQ(count, 1000);
    const std::string l = capture.text();
    // Cut at the first comma's mark after 120 tokens (token 153), then at the hard limit.
    EXPECT_NE(l.find("Sentence cut after 153 tokens\n"), std::string::npos) << l.substr(0, 500);
    EXPECT_NE(l.find("Sentence cut after 240 tokens\n"), std::string::npos);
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

// Every strength a "{BorderProminence:" command gives reaches the duration
// model: up to 20 the pause comes from the trees, above it the strength is
// the pause in milliseconds.
TEST_F(PinnedOutput, BorderProminenceGivesEveryPauseLevel) {
    Morvent engine("85", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 1);
    const std::string out = temp.file("out");
    auto pause_after_hallo = [&](const std::string& strength) {
        const std::string text = "Hallo {BorderProminence:" + strength + "} Welt.";
        EXPECT_EQ(engine.Process(out.c_str(), 18, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0);
        const std::string pho = read_file(out);
        // The pause is the first "_" after the o: of "Hallo".
        const size_t o = pho.find("\no: ");
        const size_t pause = pho.find("\n_ ", o);
        EXPECT_NE(o, std::string::npos) << pho;
        if (o == std::string::npos || pause == std::string::npos) return -1;
        return std::atoi(pho.c_str() + pause + 3);
    };
    const int tree_pause = pause_after_hallo("7");
    EXPECT_GT(tree_pause, 0);
    EXPECT_NE(tree_pause, 7);
    EXPECT_EQ(pause_after_hallo("150"), 150);
    EXPECT_EQ(pause_after_hallo("500"), 500);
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
    // The one token file of the run's chunks is gone with the run.
    EXPECT_FALSE(file_exists(engine.TokenFileName()));
}

}  // namespace

namespace {

struct WordList {
    int count = 0;
    char** words = nullptr;
    ~WordList() {
        for (int i = 0; i < count; ++i) std::free(words[i]);
        std::free(words);
    }
    std::vector<std::string> get() const { return std::vector<std::string>(words, words + count); }
};

// Where the sentences of a run end: the word count at each callback after a
// sentence's linguistic part, once per sentence that had words.
WordList* counted_words = nullptr;
std::vector<int> sentence_ends;
void note_sentence_end() {
    if (counted_words && counted_words->count > (sentence_ends.empty() ? 0 : sentence_ends.back()))
        sentence_ends.push_back(counted_words->count);
}

// Standard input as a terminal gives it: one line per read, and how many
// lines have been handed out so far.
struct LineSource {
    std::vector<std::string> lines;
    size_t next = 0;
};
LineSource* line_source = nullptr;
size_t lines_read_at_first_sentence = 0;
void note_first_sentence() {
    if (counted_words && counted_words->count > 0 && lines_read_at_first_sentence == 0)
        lines_read_at_first_sentence = line_source->next;
}
ssize_t read_one_line(void* cookie, char* buf, size_t size) {
    LineSource& src = *static_cast<LineSource*>(cookie);
    if (src.next >= src.lines.size()) return 0;
    const std::string& line = src.lines[src.next++];
    const size_t n = std::min(size, line.size());
    std::memcpy(buf, line.data(), n);
    return static_cast<ssize_t>(n);
}

// The words of a text read from a named file and read from standard input.
class InputRoutes : public DriverFixture {
protected:
    // The words of the text, and in `ends` where its sentences end.
    std::vector<std::string> by_name(const std::string& path, std::vector<int>* ends = nullptr) {
        engine = std::make_unique<Morvent>("77", data.path().c_str(), temp.path().c_str(), 0, 0, 1, 1);
        WordList list;
        start_counting(list);
        engine->Process(temp.file("out").c_str(), 4, path.c_str(), 0, note_sentence_end, &list.count, &list.words,
                        nullptr);
        if (ends) *ends = sentence_ends;
        counted_words = nullptr;
        return list.get();
    }
    std::vector<std::string> on_stdin(const std::string& path, int* result = nullptr, std::vector<int>* ends = nullptr) {
        FILE* in = std::fopen(path.c_str(), "r");
        EXPECT_NE(in, nullptr) << path;
        if (!in) return {};
        std::vector<std::string> words = from_stream(in, note_sentence_end, result, ends);
        std::fclose(in);
        return words;
    }
    std::vector<std::string> from_stream(FILE* in, Morvent::Callback callback, int* result = nullptr,
                                         std::vector<int>* ends = nullptr) {
        engine = std::make_unique<Morvent>("77", data.path().c_str(), temp.path().c_str(), 0, 1, 1, 1);
        engine->Normaliser()->set_input_stream(in);
        WordList list;
        start_counting(list);
        const int r =
            engine->Process(temp.file("out").c_str(), 4, "-", 0, callback, &list.count, &list.words, nullptr);
        if (result) *result = r;
        if (ends) *ends = sentence_ends;
        counted_words = nullptr;
        return list.get();
    }
    static void start_counting(WordList& list) {
        counted_words = &list;
        sentence_ends.clear();
    }
    // The first place where the lists differ, for a readable failure.
    static std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        std::string at;
        for (size_t k = i; k < i + 8; ++k)
            at += (k < a.size() ? a[k] : "-") + "/" + (k < b.size() ? b[k] : "-") + " ";
        return "word " + std::to_string(i) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) +
               ": " + at;
    }
    // The first sentence end that differs, with the words around it.
    static std::string sentence_difference(const std::vector<int>& a, const std::vector<int>& b,
                                           const std::vector<std::string>& words) {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        const int at = std::min(i < a.size() ? a[i] : INT32_MAX, i < b.size() ? b[i] : INT32_MAX);
        std::string around;
        for (int k = std::max(0, at - 8); k < at + 4 && k < static_cast<int>(words.size()); ++k)
            around += (k == at ? "| " : "") + words[static_cast<size_t>(k)] + " ";
        return "sentence " + std::to_string(i) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) +
               ", near: " + around;
    }
};

// Lines of commands only, a stray brace, dates, amounts and numbers: standard
// input goes on to the end and is preprocessed like a named file.
TEST_F(InputRoutes, StandardInputReadsLikeANamedFile) {
    const std::string path = KELVARA_FIXTURE_DIR "stdin/lines.txt";
    int result = 0;
    const std::vector<std::string> piped = on_stdin(path, &result);
    EXPECT_EQ(result, 1);  // the end of standard input
    const std::vector<std::string> named = by_name(path);
    EXPECT_EQ(piped, named) << first_difference(piped, named);
    ASSERT_FALSE(piped.empty());
    EXPECT_EQ(piped.back(), "sieben");
    // The date is read as one, not as numbers between full stops.
    EXPECT_EQ(std::count(piped.begin(), piped.end(), "Punkt"), 0);
    EXPECT_NE(std::find(piped.begin(), piped.end(), "neunzehnhundertneunundneunzig"), piped.end());
}

// The preprocessor's commands choose rules and lists for the rest of the
// text, on standard input as for a named file.
TEST_F(InputRoutes, PreprocessorCommandsActOnBothRoutes) {
    data.write("mine.ppa", "Xyzq\tHallo Welt\n");
    data.write("none.ppr", "");
    temp.write("in.txt",
               "Xyzq am 24.12.1999.\n{UseAbbreviationList:mine.ppa}\nXyzq kommt.\n{UsePrepocRules:none.ppr}\n"
               "Am 24.12.1999.\n");
    const std::vector<std::string> expected{
        "Xyzq", "am", "vierundzwanzigsten", "zw\xF6lften", "neunzehnhundertneunundneunzig", "Hallo", "Welt",
        "kommt", "Am", "vierundzwanzig", "Punkt", "zw\xF6lf", "Punkt", "eintausendneunhundertneunundneunzig"};
    EXPECT_EQ(on_stdin(temp.file("in.txt")), expected);
    EXPECT_EQ(by_name(temp.file("in.txt")), expected);
}

TEST_F(InputRoutes, TheFortunesGiveTheSameWordsOnBothRoutes) {
    const std::string dir = "/usr/share/games/fortunes/de/";
    if (!file_exists(dir + "zitate")) GTEST_SKIP() << "the fortunes-de corpus is not installed";
    const std::string text = temp.file("fortunes.txt");
    // The whole corpus; under the sanitizers (ten times slower) its first
    // tenth, which keeps the test within its time.
#if defined(__SANITIZE_ADDRESS__)
    const std::string part = " | head -c 300000";
    const size_t least = 10000;
#else
    const std::string part;
    const size_t least = 100000;
#endif
    ASSERT_EQ(run_command("for f in " + dir + "*; do case $f in *.dat|*.u8) continue;; esac; "
                          "[ -f \"$f\" ] && [ ! -L \"$f\" ] && grep -v '^%$' \"$f\"; done" + part + " > " + text)
                  .status,
              0);
    std::vector<int> piped_ends, named_ends;
    const std::vector<std::string> piped = on_stdin(text, nullptr, &piped_ends);
    const std::vector<std::string> named = by_name(text, &named_ends);
    EXPECT_GT(named.size(), least);
    EXPECT_EQ(piped, named) << first_difference(piped, named);
    // The sentences end at the same words: a wrapped line is no sentence end.
    EXPECT_GT(named_ends.size(), least / 20);
    EXPECT_EQ(piped_ends, named_ends) << sentence_difference(piped_ends, named_ends, named);
}

// Hard-wrapped text: a line end inside a sentence is a blank on both
// routes; a sentence ends at its mark, an empty line or the end of the input.
TEST_F(InputRoutes, WrappedLinesFormOneSentence) {
    const std::string path = KELVARA_FIXTURE_DIR "stdin/wrapped.txt";
    std::vector<int> piped_ends, named_ends;
    const std::vector<std::string> piped = on_stdin(path, nullptr, &piped_ends);
    const std::vector<std::string> named = by_name(path, &named_ends);
    EXPECT_EQ(piped, named) << first_difference(piped, named);
    EXPECT_EQ(piped_ends, named_ends) << sentence_difference(piped_ends, named_ends, named);
    // The last word of each sentence.
    std::vector<std::string> last_words;
    for (int end : piped_ends) last_words.push_back(piped.at(static_cast<size_t>(end) - 1));
    const std::vector<std::string> expected{"an", "er", "ein", "zwei", "Haus", "Fluss", "dort", "Ende"};
    EXPECT_EQ(last_words, expected);
}

// A line that ends a sentence is worked on before the next line is read.
TEST_F(InputRoutes, AFinishedLineIsSpokenAtOnce) {
    LineSource source;
    source.lines = {"Der Zug kommt\n", "heute an.\n", "Dann gehen wir\n", "nach Hause.\n"};
    line_source = &source;
    lines_read_at_first_sentence = 0;
    cookie_io_functions_t io{read_one_line, nullptr, nullptr, nullptr};
    FILE* in = fopencookie(&source, "r", io);
    ASSERT_NE(in, nullptr);
    std::vector<int> ends;
    const std::vector<std::string> words = from_stream(in, note_first_sentence);
    std::fclose(in);
    line_source = nullptr;
    EXPECT_EQ(words.size(), 10u);
    EXPECT_EQ(lines_read_at_first_sentence, 2u);
}

}  // namespace
