/*
 * Runs the lextool program as a child process and checks its build, decode, check, sort and lists
 * commands against small sources written into temporary directories. A source line is a word,
 * colon-separated word classes and a transcription, separated by tabs. Build merges sources into a
 * stored .sce file. Decode turns that file back into text, and Newtable loads it for lookups. The
 * tests judge each run by its exit status and by the text it prints, including the file:line
 * prefix on each fault.
 */
#include "newtable.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// Keeps the binary's path up to and including its last '/' and appends "lextool", so "/b/kelvara"
// gives "/b/lextool". With no '/', rfind gives npos, npos + 1 wraps to 0, and the result is plain
// "lextool".
std::string lextool() {
    std::string program = KELVARA_BINARY;
    return program.substr(0, program.rfind('/') + 1) + "lextool";
}

// Merges standard error into the captured output, so fault messages can be searched in out.
CommandResult run(const std::string& args) { return run_command(lextool() + " " + args + " 2>&1"); }

// Five entries already in key order with no duplicates, one of them with <NULL> as its classes.
// Check must accept it, and decode must reproduce it byte for byte.
const std::string kSorted =
    "Abend\tNOM\t'?a:b@nt\n"
    "Haus\tNOM:VRB\t'haUs\n"
    "M\xFC" "ller\tNAM\t'mYl6\n"
    "m\xFC" "ller\t<NULL>\tmYl6\n"
    "Stra\xDF" "e\tNOM\t'StRa:s@\n";

TEST(Lextool, BuildAndDecodeRoundTripExactly) {
    TempDir dir;
    dir.write("a.lex", kSorted);
    ASSERT_EQ(run("build " + dir.file("out.sce") + " " + dir.file("a.lex")).status, 0);
    EXPECT_NE(read_file(dir.file("out.sce")), kSorted);  // stored substituted
    // Uses run_command rather than run, so nothing from standard error can mix into the decoded
    // text compared below.
    CommandResult decoded = run_command(lextool() + " decode " + dir.file("out.sce"));
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.out, kSorted);
}

// The "#" line and the order split across two files must not survive: decode yields one merged
// list in key order.
TEST(Lextool, BuildMergesSourcesInKeyOrderAndTheEngineFindsThem) {
    TempDir dir;
    dir.write("a.lex", "# nouns\nHaus\tNOM\t'haUs\nZug\tNOM\t'tsu:k\n");
    dir.write("b.lex", "Abend\tNOM\t'?a:b@nt\nM\xFC" "ller\tNAM\t'mYl6\n");
    ASSERT_EQ(run("build " + dir.file("morvent.sce") + " " + dir.file("a.lex") + " " + dir.file("b.lex")).status, 0);
    EXPECT_EQ(run_command(lextool() + " decode " + dir.file("morvent.sce")).out,
              "Abend\tNOM\t'?a:b@nt\nHaus\tNOM\t'haUs\nM\xFC" "ller\tNAM\t'mYl6\nZug\tNOM\t'tsu:k\n");
    // Loads the file just built by its directory and base name. With false as the second argument,
    // a lower-case "zug" still finds the capitalised entry, and index 2 is the third decoded
    // entry.
    Newtable t(dir.path(), "morvent");
    ASSERT_EQ(t.Words(), 4);
    EXPECT_EQ(t.Lexsearch("Mueller", false), 2);
    EXPECT_EQ(t[t.Lexsearch("zug", false)].transcription, "'tsu:k");
}

// Each case puts one bad line after a valid first line, so every message must carry ":2: ". Build
// on the same source must then fail and leave no output file.
TEST(Lextool, CheckReportsEachFaultWithItsLine) {
    const struct {
        const char* line2;
        const char* message;
    } cases[] = {
        {"Haus\tNOX\t'haUs\n", "unknown word class 'NOX'"},
        {"Haus\tNOM:\t'haUs\n", "unknown word class ''"},
        {"Haus\tNOM\t'haUs|\n", "'|' in transcription"},
        {"Haus\tNOM\t'hQUs\n", "unknown phoneme symbol"},
        {"Haus\tNOM\n", "expected word TAB classes TAB transcription"},
        {"Haus\tNOM\t'haUs\textra\n", "expected word TAB classes TAB transcription"},
        {"Haus NOM 'haUs\n", "blank in line"},
        {"Haus\tNOM\t'haUs\r\n", "carriage return"},
        {"\n", "empty line"},
        {"Abend\tNOM\t'?a:b@nt\n", "duplicate entry for Abend (first at"},
        {"Aal\tNOM\t'?a:l\n", "not sorted: Aal"},
        {"Haus\tNOM:NOM\t'haUs\n", "word class NOM given twice"},
        {"Haus\tNOM\t\n", "empty transcription"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The Abend first line is what the duplicate case and "not sorted: Aal" rely on, since Aal
        // sorts before Abend.
        dir.write("bad.lex", std::string("Abend\tNOM\t'?a:b@nt\n") + c.line2);
        CommandResult r = run("check " + dir.file("bad.lex"));
        EXPECT_NE(r.status, 0) << c.line2;
        EXPECT_NE(r.out.find(dir.file("bad.lex") + ":2: " + c.message), std::string::npos) << r.out;
        r = run("build " + dir.file("out.sce") + " " + dir.file("bad.lex"));
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(file_exists(dir.file("out.sce")));
    }
}

TEST(Lextool, CheckFindsDuplicatesAcrossSourcesAndAcceptsValidOnes) {
    TempDir dir;
    dir.write("a.lex", kSorted);
    dir.write("b.lex", "Haus\tNOM\t'haUs\n");
    EXPECT_EQ(run("check " + dir.file("a.lex")).status, 0);
    CommandResult r = run("check " + dir.file("a.lex") + " " + dir.file("b.lex"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find(dir.file("b.lex") + ":1: duplicate entry for Haus (first at " + dir.file("a.lex") + ":2)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(run("check " + dir.file("missing.lex")).status, 0);
    // An unknown command ends with status 2, apart from the plain failure of a missing source.
    EXPECT_EQ(run("frobnicate x").status, 2);
}

// Sorting is in place. Each comment stays before the entry that followed it, the lower-case abend
// sorts first here, and the missing final newline is added.
TEST(Lextool, SortRewritesASourceKeepingItsComments) {
    TempDir dir;
    dir.write("s.lex", "# head\nZug\tNOM\t'tsu:k\n# about Haus\nHaus\tNOM\t'haUs\nabend\tNOM\t'?a:b@nt");
    ASSERT_EQ(run("sort " + dir.file("s.lex")).status, 0);
    EXPECT_EQ(read_file(dir.file("s.lex")),
              "# head\nabend\tNOM\t'?a:b@nt\n# about Haus\nHaus\tNOM\t'haUs\nZug\tNOM\t'tsu:k\n");
    EXPECT_EQ(run("check " + dir.file("s.lex")).status, 0);
}

// Reads the lexicons built into the data directory. The second one is only required to load.
TEST(Lextool, ShippedLexiconsAreBuiltAndLoad) {
    Newtable main_lexicon(KELVARA_DATA_DIR, "morvent");
    EXPECT_GT(main_lexicon.Words(), 0);
    int found = main_lexicon.Lexsearch("Haus", true);
    ASSERT_GE(found, 0);
    EXPECT_EQ(main_lexicon[found].word, "Haus");
    Newtable second(KELVARA_DATA_DIR, "morvalen");
    EXPECT_TRUE(second.Loaded());
}

}  // namespace

namespace {

// The lists command checks loan-stress.lst and compound-parts.lst in a directory. Each case breaks
// one of the two files and expects its own message.
TEST(Lextool, ListsPassesTheShippedListsAndNamesEachFault) {
    EXPECT_EQ(run(std::string("lists ") + KELVARA_SOURCE_DIR + "data").status, 0);
    const std::string loans = read_file(std::string(KELVARA_SOURCE_DIR) + "data/loan-stress.lst");
    const std::string compounds = read_file(std::string(KELVARA_SOURCE_DIR) + "data/compound-parts.lst");
    const struct {
        std::string loans, compounds;
        const char* message;
    } cases[] = {
        {loans + "[native]\n", compounds, "section [native] named twice"},
        {loans, compounds + "[extra]\nim\nim\n", "[extra] \"im\" listed twice"},
        {loans, "[endings]\nIsch\n", "section [no-part] missing"},
        {"", compounds, "section [stressed] missing"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("loan-stress.lst", c.loans);
        dir.write("compound-parts.lst", c.compounds);
        CommandResult r = run("lists " + dir.path());
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

}  // namespace
