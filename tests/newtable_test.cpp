/*
 * Checks the lexicon loader end to end: lexicon_byte is a byte substitution applied to the stored
 * file, make_search_key folds a word into the key that records are sorted and searched by, and
 * Newtable reads a .sce file from a directory into TRecords of word, class tags and transcription.
 * Newtable then answers exact, key-based and quick membership queries. The LexiconFile fixture
 * writes test text through the same substitution and points log_file at a file, so the loads and
 * their messages can be checked. Damaged lines are skipped and reported; a file that cannot be
 * searched as a whole is refused.
 */
#include "byte_table.h"
#include "diag.h"
#include "newtable.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteTable, IsItsOwnInverseSparesTheLineBytesAndChangesTheRest) {
    int fixed = 0;
    for (int c = 0; c < 256; ++c) {
        unsigned char u = static_cast<unsigned char>(c);
        EXPECT_EQ(lexicon_byte(lexicon_byte(u)), u);
        if (lexicon_byte(u) == u) ++fixed;
    }
    // Exactly four fixed points, which the next loop names: NUL, LF, CR and 0xFF come through the
    // substitution unchanged, so line breaks keep their place in a stored file.
    EXPECT_EQ(fixed, 4);
    for (int c : {0x00, 0x0A, 0x0D, 0xFF}) EXPECT_EQ(lexicon_byte(static_cast<unsigned char>(c)), c);
    std::string s = "Haus\tNOM\t'haUs|\n";
    // One pass must change the sample line and a second must restore it, the whole-string
    // counterpart of the per-byte check above.
    lexicon_substitute(s);
    EXPECT_NE(s, "Haus\tNOM\t'haUs|\n");
    lexicon_substitute(s);
    EXPECT_EQ(s, "Haus\tNOM\t'haUs|\n");
}

TEST(SearchKey, FoldsCaseAccentsUmlautsAndSharpS) {
    const struct {
        const char* word;
        bool upper, expand;
        const char* key;
    } cases[] = {
        {"M\xFCller", true, true, "MUELLER"}, {"Mueller", true, true, "MUELLER"},
        {"M\xDCLLER", true, true, "MUELLER"}, {"mueller", true, true, "MUELLER"},
        {"Stra\xDF" "e", true, true, "STRASSE"}, {"Caf\xE9", true, true, "CAFE"},
        {"M\xFCller", true, false, "M\xDCLLER"}, {"Stra\xDF" "e", true, false, "STRASE"},
        {"Stra\xDF" "e", false, true, "Strasse"}, {"M\xFCller", false, true, "Mueller"},
        {"M\xFCller", false, false, "M\xFCller"},
    };
    // The flags act apart. Upper with expand folds case, spells out umlauts and sharp s and drops
    // the accent of Caf\xE9. Upper without expand turns the sharp s into a single S (STRASE).
    // Expand without upper keeps the letter case (Strasse, Mueller). With neither flag the word
    // comes back unchanged.
    for (const auto& c : cases) EXPECT_EQ(make_search_key(c.word, c.upper, c.expand), c.key) << c.word;
    // Every character may double; the key grows without bound checks failing.
    std::string long_word(2000, '\xDF');
    EXPECT_EQ(make_search_key(long_word, true, true), std::string(4000, 'S'));
}

class LexiconFile : public testing::Test {
protected:
    // Writes the lines under the byte substitution, as the build stores them.
    void write(const std::string& name, std::string lines) {
        // lines is taken by value, so the caller's text stays readable after the substitution.
        lexicon_substitute(lines);
        dir.write(name + ".sce", lines);
    }
    // Tests that close log_file themselves set it to null, and this check then skips the second
    // close.
    void TearDown() override {
        if (log_file) std::fclose(log_file);
        log_file = nullptr;
    }
    std::string capture_log() {
        // Text still buffered in log_file would otherwise be missing from the file read back.
        std::fflush(log_file);
        return read_file(dir.file("log"));
    }
    // Messages from Newtable loads made after this call land in the file "log" of the test
    // directory, where capture_log reads them.
    void open_log() { log_file = std::fopen(dir.file("log").c_str(), "w"); }
    TempDir dir;
};

TEST_F(LexiconFile, SearchFindsEveryRecordByItsKey) {
    write("lex",
          "Abend\tNOM\t'?a:|b@nt|\n"
          "Haus\tNOM\t'haUs|\n"
          "M\xFCller\tNAM\t'mY|l6|\n"
          "m\xFCller\tNOM\tmY|l6|\n"
          "Stra\xDF" "e\tNOM\t'StRa:|s@|\n"
          "Strasse\tNOM:VRB\tStRa:|s@|\n"
          "und\tKNJ\t?Unt|\n");
    open_log();
    Newtable t(dir.path(), "lex");
    EXPECT_EQ(t.Words(), 7);
    // Seven records in 136 bytes of file; the logged word count is one above Words(), as the empty
    // file's "0 bytes, 1 words" also shows.
    EXPECT_NE(capture_log().find("LEXICON loaded, 136 bytes, 8 words\n"), std::string::npos) << capture_log();

    const struct {
        const char* word;
        bool exact;
        int index;
    } cases[] = {
        {"m\xFCller", true, 3},  {"M\xDCLLER", true, 2}, {"Mueller", true, -1}, {"Mueller", false, 2},
        {"m\xFCller", false, 2}, {"HAUS", true, 1},      {"haus", false, 1},    {"Abend", true, 0},
        {"und", true, 6},        {"Strasse", true, 5},   {"STRASSE", true, 5},  {"Stra\xDF" "e", true, 4},
        {"Strasse", false, 4},   {"Zebra", false, -1},   {"", false, -1},       {"Hau", false, -1},
        {"Hause", false, -1},
    };
    // Records in file order: 0 Abend, 1 Haus, 2 M\xFCller, 3 m\xFCller, 4 Stra\xDF e, 5 Strasse, 6
    // und. Exact search ignores case but keeps umlauts and sharp s as written, so HAUS finds Haus
    // and Mueller finds nothing. Key search spells them out and returns the first record with that
    // key, so Mueller, m\xFCller and Strasse give 2, 2 and 4. Only whole keys match: Hau and Hause
    // give -1.
    for (const auto& c : cases) EXPECT_EQ(t.Lexsearch(c.word, c.exact), c.index) << c.word << ' ' << c.exact;
    // Find: the exact record where there is one, else the first with the key.
    for (const auto& c : cases) {
        const int exact = t.Lexsearch(c.word, true);
        EXPECT_EQ(t.Find(c.word), exact >= 0 ? exact : t.Lexsearch(c.word, false)) << c.word;
    }
    // Mueller has no exact record and falls back to the key match at 2; m\xFCller has its own
    // exact record at 3, although its key first appears at 2.
    EXPECT_EQ(t.Find("Mueller"), 2);
    EXPECT_EQ(t.Find("m\xFCller"), 3);
    // The quick test never refuses a key the table holds, however the text is
    // split into kept letters and ending, and whichever word was asked before.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            // Two rounds make each query follow a different earlier word, so state left by the
            // previous call is exercised.
            const std::string w = c.word;
            // Only words whose key the table holds are tried, because the check promises no
            // refusal only for those.
            if (t.Lexsearch(w, false) < 0) continue;
            for (size_t keep = 0; keep <= w.size(); ++keep) {
                // The word asked is the first keep characters of the first argument followed by
                // the third. keep runs over every split, and the xyz tail sits beyond keep, where
                // it must be ignored.
                EXPECT_TRUE(t.MayHold(w, keep, w.substr(keep))) << w << ' ' << keep;
                EXPECT_TRUE(t.MayHold(w + "xyz", keep, w.substr(keep))) << w << ' ' << keep;
            }
        }
    // Traced: keeping Stra of Stra\xDF en and adding sse asks for Strasse; the two Mue cases ask
    // for M\xFCller and Mueller, the raw and the spelled-out form of one key.
    EXPECT_TRUE(t.MayHold("Stra\xDF" "en", 4, "sse"));
    EXPECT_TRUE(t.MayHold("Mue", 1, "\xFCller"));
    EXPECT_TRUE(t.MayHold("Abend", 5, ""));  // a whole other word leaves the kept beginnings alone
    EXPECT_TRUE(t.MayHold("Mue", 1, "ueller"));

    // Record 5 is the line whose class field NOM:VRB holds two tags joined by a colon.
    const Newtable::TRecord& r = t[5];
    EXPECT_EQ(r.word, "Strasse");
    EXPECT_EQ(r.key, "STRASSE");
    EXPECT_EQ(r.transcription, "StRa:|s@|");
    ASSERT_EQ(r.WordClassCount(), 2);
    EXPECT_EQ(r.word_classes[0], NOM);
    EXPECT_EQ(r.word_classes[1], VRB);
    EXPECT_TRUE(r.HasWordClass(VRB));
    EXPECT_FALSE(r.HasWordClass(ART));
    // Record 1 equals HAUS under by_upper; under by_key, HAU sorts before it and HAUSE after it,
    // with the sign following the usual compare convention.
    EXPECT_EQ(t.CompareLine("HAUS", 1, Newtable::by_upper), 0);
    EXPECT_LT(t.CompareLine("HAU", 1, Newtable::by_key), 0);
    EXPECT_GT(t.CompareLine("HAUSE", 1, Newtable::by_key), 0);
}

TEST_F(LexiconFile, RecordFieldsAndClassTags) {
    Newtable::TRecord r;
    std::string line = "  Ding\t<NULL>  \t'dIN|\tcomment";
    // The leading blanks before the word and the blanks after the tag are dropped, and the fourth
    // TAB field is ignored. <NULL> becomes WCL_ANY, which HasWordClass accepts for KMP, although
    // that tag is not in the line.
    r.FromLine(line.data(), line.size());
    EXPECT_EQ(r.word, "Ding");
    EXPECT_EQ(r.transcription, "'dIN|");
    ASSERT_EQ(r.WordClassCount(), 1);
    EXPECT_EQ(r.word_classes[0], WCL_ANY);
    EXPECT_TRUE(r.HasWordClass(KMP));
    line = "Ding\tNOM:XYZ\tdIN";
    // An unknown tag does not fail the line: it stays in its place as WCL_ERROR after NOM.
    r.FromLine(line.data(), line.size());
    ASSERT_EQ(r.WordClassCount(), 2);
    EXPECT_EQ(r.word_classes[1], WCL_ERROR);
}

TEST_F(LexiconFile, ALastLineWithoutLineFeedIsStillARecord) {
    // The file ends right after the last transcription, so the final record has to be cut at end
    // of file instead of at a line feed.
    write("lex", "Haus\tNOM\t'haUs|\nZug\tNOM\t'tsu:k|");
    Newtable t(dir.path(), "lex");
    EXPECT_EQ(t.Words(), 2);
    EXPECT_EQ(t.Lexsearch("Zug", true), 1);
    EXPECT_EQ(t[1].transcription, "'tsu:k|");
}

TEST_F(LexiconFile, EmptyAndMissingFiles) {
    write("one", "Haus\tNOM\t'haUs|\n");
    write("none", "");
    open_log();
    Newtable one(dir.path(), "one"), none(dir.path(), "none");
    EXPECT_EQ(one.Words(), 1);
    EXPECT_EQ(none.Words(), 0);
    EXPECT_EQ(none.Lexsearch("Haus", false), -1);

    // Of the two missing files, only morvent must be logged, with full path and .sce ending;
    // morvalen must leave no trace.
    Newtable missing(dir.path(), "morvent"), second(dir.path(), "morvalen");
    EXPECT_EQ(missing.Words(), 0);
    EXPECT_EQ(missing.Lexsearch("Haus", true), -1);
    EXPECT_EQ(second.Lexsearch("Haus", false), -1);
    // MayHold answers false on a table with no records, whether the file was missing or empty.
    EXPECT_FALSE(missing.MayHold("Haus", 4, ""));
    EXPECT_FALSE(none.MayHold("Haus", 4, ""));
    std::string log = capture_log();
    EXPECT_NE(log.find("ERROR: Cannot open lexikon " + dir.path() + "morvent.sce\n"), std::string::npos);
    EXPECT_EQ(log.find("morvalen"), std::string::npos);

    // A 1100-character directory makes an even longer path; the load must just fail, and searches
    // must return -1.
    Newtable too_long(std::string(1100, 'd') + "/", "morvent");
    EXPECT_EQ(too_long.Lexsearch("Haus", true), -1);
}

TEST_F(LexiconFile, WordsLongerThanAnyEntryAreSimplyNotFound) {
    write("lex", "Haus\tNOM\t'haUs|\n");
    Newtable t(dir.path(), "lex");
    // Both texts are longer than any key the table holds, and the searches must simply return -1.
    EXPECT_EQ(t.Lexsearch(std::string(5000, '\xFC'), true), -1);
    EXPECT_EQ(t.Lexsearch(std::string(5000, 'H'), false), -1);
}

TEST_F(LexiconFile, FetchOutsideTheRecordsIsABrokenInvariant) {
    write("lex", "Haus\tNOM\t'haUs|\n");
    Newtable t(dir.path(), "lex");
    // With one record, 1 is already past the end and -1 is below it; each fetch must stop the
    // process on the assertion whose text is matched here.
    EXPECT_DEATH(t[1], "i >= 0 && i < wordcount-1");
    EXPECT_DEATH(t[-1], "i >= 0 && i < wordcount-1");
}

// A file that cannot be searched is refused when it loads: the table stays
// empty and says why. A damaged record is left out and reported, so one
// bad line does not silence the whole lexicon.
TEST_F(LexiconFile, DamagedRecordsAreSkippedAndUnsearchableFilesRefused) {
    // Sorted by key, ABEND < HAUS < UND. Each line added below keeps that order: zu and the run of
    // z follow UND, and the umlaut word's key UEUE... falls between HAUS and UND. So only its own
    // damage counts.
    const std::string good = "Abend\tNOM\t'?a:|b@nt|\nHaus\tNOM\t'haUs|\nund\tKNJ\t?Unt|\n";
    const struct {
        std::string text;
        const char* damage;
        // Each case gives the damage text (empty when the file is accepted), the records kept and
        // the lines skipped. The \xA7 byte inside Abend's transcription loses that record alone,
        // leaving 2; a trailing empty line counts as one skipped record.
        int words, skipped;
    } cases[] = {
        {good, "", 3, 0},
        {"Haus\tNOM\t'haUs|\nAbend\tNOM\t'?a:|b@nt|\n", "record 2: out of order", 0, 0},
        {std::string("Abend\tNOM\t'?a:|b@nt|\nAb") + '\0' + "end\tNOM\tx\n", "line 2 holds a NUL byte", 0, 0},
        // What the format allows: other separators, a comment, an unknown tag.
        {"Abend\tNOM \r '?a:|b@nt|\t\tcomment\nHaus\tNOX:NOM\t'haUs|\r\nund\tKNJ\t?Unt|\n", "", 3, 0},
        // Damaged records, each skipped.
        {good + "zu\tNOM\n", "", 3, 1},
        {"Abend\tNOM\t'?a:|b\xA7@nt|\n" + good.substr(good.find('\n') + 1), "", 2, 1},
        {good + "zu NOM\tzu:\n", "", 3, 1},
        {good + "zwei\t\ttsvaI\n", "", 3, 1},
        {good + std::string(2000, 'z') + "\tNOM\ta\n", "", 3, 1},
        // Umlauts spell out: 127 of them make a key of 254, 128 one of 256.
        {"Abend\tNOM\t'?a:|b@nt|\nHaus\tNOM\t'haUs|\n" + std::string(127, '\xFC') + "\tNOM\ta\nund\tKNJ\t?Unt|\n", "", 4, 0},
        {"Abend\tNOM\t'?a:|b@nt|\nHaus\tNOM\t'haUs|\n" + std::string(128, '\xFC') + "\tNOM\ta\nund\tKNJ\t?Unt|\n", "", 3, 1},
        {good + "\n", "", 3, 1},
        {"Abend\tNOM\nHaus\tNOM\t'haUs|\nund\tKNJ\n", "most records damaged", 0, 2},
    };
    for (const auto& c : cases) {
        write("lex", c.text);
        open_log();
        Newtable t(dir.path(), "lex");
        const std::string log = capture_log();
        // Damage() is empty exactly when the file is accepted, and Loaded() must agree with it.
        EXPECT_EQ(t.Damage(), c.damage) << c.text.substr(0, 60);
        EXPECT_EQ(t.Loaded(), std::string(c.damage).empty());
        EXPECT_EQ(t.Words(), c.words) << c.text.substr(0, 60);
        EXPECT_EQ(t.Skipped(), c.skipped) << c.text.substr(0, 60);
        if (c.skipped > 0) {
            // Each skip is reported with the file's path followed by "line ".
            EXPECT_NE(log.find(dir.path() + "lex.sce line "), std::string::npos) << log;
        }
        if (t.Loaded() && c.words > 0) {
            // Haus survives every accepted case, and zu, which appears only in damaged lines, must
            // never be found.
            EXPECT_EQ(t[t.Lexsearch("Haus", true)].transcription, "'haUs|");
            EXPECT_EQ(t.Lexsearch("zu", false), -1);
        }
        // open_log in the next round would replace log_file without closing it.
        std::fclose(log_file);
        log_file = nullptr;
    }
    // Bytes flipped in the stored file (in a class tag, a transcription, a
    // TAB): refused, or the other words are still found.
    std::string stored = good;
    lexicon_substitute(stored);
    // In the stored form of good, offsets 7 and 26 fall in the NOM tags of Abend and Haus, 9 on
    // the TAB after Abend's tag, and 12 and 33 inside the two transcriptions. The test demands
    // only refusal or that und is still found.
    for (size_t at : {7u, 9u, 12u, 26u, 33u}) {
        std::string flipped = stored;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        dir.write("flipped.sce", flipped);
        Newtable t(dir.path(), "flipped");
        if (t.Loaded()) {
            EXPECT_GE(t.Lexsearch("und", true), 0) << at;
        }
    }
}

TEST_F(LexiconFile, AnEmptyFileLoadsWithNoRecords) {
    write("none", "");
    open_log();
    Newtable none(dir.path(), "none");
    EXPECT_TRUE(none.Loaded());
    EXPECT_EQ(none.Words(), 0);
    EXPECT_EQ(none.Lexsearch("Haus", false), -1);
    EXPECT_NE(capture_log().find("LEXICON loaded, 0 bytes, 1 words\n"), std::string::npos);
}

}  // namespace
