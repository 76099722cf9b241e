/*
 * Checks how VV reads its key lists: abbreviations, units and symbols, plus the number files. It
 * uses small hand-made files in a temporary data directory and also the shipped data. Each test
 * writes or overwrites the morvent.* files it needs before it constructs its VV. The lookups
 * return an optional, so an absent key is told apart from an empty expansion. The tests cover how
 * a line splits into key and expansion, where long expansions are cut, how a list is replaced or
 * extended at run time, and how VVWordLists reports faulty lines while keeping the good ones.
 */
#include "test_support.h"
#include "vv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A data directory with small hand-made lists.
class ListFixture : public testing::Test {
protected:
    // Each line targets one rule checked in KeyListsFollowTheLineRules. There are CR LF and LF
    // line ends, a TAB after a key, a dotted expansion followed by a clean one for the same key,
    // runs of blanks, a second line for an existing key, and a last line with no line end.
    void SetUp() override {
        dir.write("morvent.abk",
                  "Nr. Nummer\r\n"
                  "Tab.\tTabelle\n"
                  "Bsp. Bei.spiel\n"
                  "Bsp. Beispiel\n"
                  "ca.   circa\n"
                  "ca. zirka\n"
                  "Abb. Abbildung");  // no line end at the end
        // "km" expands to "Kilometer" alone, so the text from '<' onward is not part of the
        // expansion. The "h" line ends in CR LF, and "kg" has no line end, so the unit list
        // follows the same line rules as the abbreviation list.
        dir.write("morvent.ehe", "km Kilometer<Einheit\nh Stunden\r\nkg Kilogramm");
        // A symbol key is its one character and the rest of the line is the expansion. "% Prozent"
        // therefore keeps its blank, giving " Prozent", while "&und" needs no blank at all.
        dir.write("morvent.smb", "% Prozent\n&und\n");
        dir.write("morvent.zhl", "1 ein\n2 zwei\n20 zwanzig\n");
        dir.write("morvent.dtm", "1 erste\n20 zwanzigste\n");
    }
    // gtest builds a new fixture for each test, so every test starts from a fresh directory.
    TempDir dir;
};

// The "Tab." line is never found, because only a blank ends a key. For "Bsp." the first line is
// skipped since its expansion holds a dot, and the second line answers. "Hauptstr." and "str."
// have no line in the file but are still expanded from their ending.
TEST_F(ListFixture, KeyListsFollowTheLineRules) {
    VV vv(dir.path().c_str());
    const std::pair<const char*, const char*> abbreviations[] = {
        {"Nr.", "Nummer"},        // CR LF line end
        {"Tab.", "<none>"},       // a TAB does not end a key
        {"Bsp.", "Beispiel"},     // a dotted expansion is passed over
        {"ca.", "circa"},         // leading blanks skipped, first match wins
        {"Abb.", "Abbildung"},    // last line without line end
        {"Nr", "<none>"},         // keys match exactly
        {"nr.", "<none>"},        // case included
        {"Hauptstr.", "Hauptstra\xDF" "e"},
        {"str.", "stra\xDF" "e"},
    };
    for (const auto& c : abbreviations)
        EXPECT_EQ(vv.expand_abbreviation(c.first).value_or("<none>"), c.second) << c.first;

    EXPECT_EQ(vv.expand_unit("km").value_or("<none>"), "Kilometer");
    EXPECT_EQ(vv.expand_unit("h").value_or("<none>"), "Stunden");
    EXPECT_EQ(vv.expand_unit("kg").value_or("<none>"), "Kilogramm");
    EXPECT_FALSE(vv.expand_unit("Kilometer").has_value());
    // Only a key matches, never an expansion. An empty key finds nothing.
    EXPECT_FALSE(vv.expand_unit("").has_value());

    EXPECT_EQ(vv.expand_symbol('%').value_or("<none>"), " Prozent");  // the blank belongs to it
    EXPECT_EQ(vv.expand_symbol('&').value_or("<none>"), "und");
    // An unlisted character and the NUL character both find nothing.
    EXPECT_FALSE(vv.expand_symbol('$').has_value());
    EXPECT_FALSE(vv.expand_symbol('\0').has_value());
}

// The expansions are cut, not rejected. A 600-character abbreviation expansion comes back as 499
// characters, and an 80-character symbol expansion comes back as 49.
TEST_F(ListFixture, LongExpansionsAreCut) {
    dir.write("long.abk", "lg. " + std::string(600, 'x') + "\n");
    // morvent.smb is overwritten before the VV is constructed, so the VV sees the long symbol
    // line.
    dir.write("morvent.smb", "% " + std::string(80, 'y') + "\n");
    VV vv(dir.path().c_str());
    // set_abbreviation_list returns 1 when the file loads and -1 when it cannot.
    ASSERT_EQ(vv.set_abbreviation_list(dir.file("long.abk").c_str()), 1);
    EXPECT_EQ(vv.expand_abbreviation("lg.").value_or("").size(), 499u);
    EXPECT_EQ(vv.expand_symbol('%').value_or("").size(), 49u);
}

// Setting a list drops the old one entirely: "km" is gone after the swap. Lookup is exact, so
// "parsecs" misses even though "parsec" is listed.
TEST_F(ListFixture, ListsCanBeReplacedAtRunTime) {
    VV vv(dir.path().c_str());
    EXPECT_EQ(vv.expand_unit("km").value_or("<none>"), "Kilometer");  // looked up before the change
    // A key longer than any of the old list's is found too.
    dir.write("other.ehe", "mi Meilen\nLj Lichtjahre\nparsec Parsec\n");
    EXPECT_EQ(vv.set_unit_list(dir.file("other.ehe").c_str()), 1);
    EXPECT_EQ(vv.expand_unit("mi").value_or("<none>"), "Meilen");
    EXPECT_EQ(vv.expand_unit("parsec").value_or("<none>"), "Parsec");
    EXPECT_FALSE(vv.expand_unit("parsecs").has_value());
    EXPECT_FALSE(vv.expand_unit("km").has_value());

    // A failed set leaves no list at all rather than keeping the previous one. So "mi" from the
    // swapped-in list is gone afterwards.
    EXPECT_EQ(vv.set_unit_list(dir.file("missing.ehe").c_str()), -1);
    EXPECT_FALSE(vv.expand_unit("mi").has_value());
    EXPECT_EQ(vv.set_abbreviation_list(dir.path().c_str()), -1);  // a directory
    EXPECT_FALSE(vv.expand_abbreviation("Nr.").has_value());
    // Once the abbreviation list is gone, the ending-based rule that handled "Hauptstr." earlier
    // stops working too.
    EXPECT_FALSE(vv.expand_abbreviation("Hauptstr.").has_value());  // no list, no street rule
}

// add_abbreviation makes the entry visible at once and leaves the loaded entries in place.
TEST_F(ListFixture, AddedAbbreviationsAreFoundAndStored) {
    VV vv(dir.path().c_str());
    EXPECT_FALSE(vv.expand_abbreviation("Bhf.").has_value());  // looked up before the change
    EXPECT_EQ(vv.add_abbreviation("Bhf.", "Bahnhof"), 1);
    EXPECT_EQ(vv.expand_abbreviation("Bhf.").value_or("<none>"), "Bahnhof");
    EXPECT_EQ(vv.expand_abbreviation("Nr.").value_or("<none>"), "Nummer");
    EXPECT_EQ(vv.expand_abbreviation("Abb.").value_or("<none>"), "Abbildung");
    std::string stored = read_file(dir.file("morvent.abk"));
    // The stored tail is 30 characters: 16 for "Abb. Abbildung\r\n" and 14 for "Bhf. Bahnhof\r\n".
    // So the writer ends the unterminated last line before appending, and it uses CR LF.
    EXPECT_EQ(stored.substr(stored.size() - 30), "Abb. Abbildung\r\nBhf. Bahnhof\r\n");

    // Adding an entry with a dotted expansion still returns 1, but lookup passes over it, just as
    // it does for such a line read from a file.
    EXPECT_EQ(vv.add_abbreviation("z.", "zu.m"), 1);
    EXPECT_FALSE(vv.expand_abbreviation("z.").has_value());
}

TEST(VVLists, AddingWithoutAListStartsOne) {
    TempDir dir;
    VV vv(dir.path().c_str());
    EXPECT_FALSE(vv.expand_abbreviation("Bhf.").has_value());  // looked up before the change
    // With no list file present, adding creates morvent.abk holding just the new line.
    EXPECT_EQ(vv.add_abbreviation("Bhf.", "Bahnhof"), 1);
    EXPECT_EQ(read_file(dir.file("morvent.abk")), "Bhf. Bahnhof\r\n");
    EXPECT_EQ(vv.expand_abbreviation("Bhf.").value_or("<none>"), "Bahnhof");

    // The file cannot be written: the line is still known in memory.
    VV lost((dir.path() + "no/such/dir/").c_str());
    // When the data directory does not exist, the write fails, yet the call still returns 1 and
    // the entry is served from memory.
    EXPECT_EQ(lost.add_abbreviation("Gl.", "Gleis"), 1);
    EXPECT_EQ(lost.expand_abbreviation("Gl.").value_or("<none>"), "Gleis");
}

// Each list name is created as a directory. Constructing the VV then succeeds, and every lookup on
// those lists finds nothing.
TEST(VVLists, ListPathsThatAreDirectoriesLoadNothing) {
    TempDir dir;
    for (const char* name : {"morvent.abk", "morvent.ehe", "morvent.zhl", "morvent.dtm", "morvent.smb"})
        ASSERT_EQ(mkdir(dir.file(name).c_str(), 0700), 0);
    VV vv(dir.path().c_str());
    EXPECT_FALSE(vv.expand_unit("km").has_value());
    EXPECT_FALSE(vv.decimal("3").has_value());
    EXPECT_FALSE(vv.expand_symbol('%').has_value());
}

// The shipped lists: ISO-8859-1 text in the formats the lookups expect.
TEST(VVShippedLists, HoldGermanWords) {
    // KELVARA_DATA_DIR points at the build's data directory, which holds the shipped lists.
    VV vv(KELVARA_DATA_DIR);
    const std::pair<const char*, const char*> abbreviations[] = {
        {"bzw.", "beziehungsweise"}, {"usw.", "und so weiter"}, {"Nr.", "Nummer"},   {"ca.", "circa"},
        {"Dr.", "Doktor"},           {"Jan.", "Januar"},        {"Mo.", "Montag"},   {"Tel.", "Telefon"},
        {"Mio.", "Millionen"},       {"z.", "zum"},             {"B.", "Beispiel"},  {"Std.", "Stunden"},
        {"Str.", "Stra\xDF" "e"},    {"geb.", "geboren"},       {"Abb.", "Abbildung"},
    };
    for (const auto& c : abbreviations)
        EXPECT_EQ(vv.expand_abbreviation(c.first).value_or("<none>"), c.second) << c.first;
    const std::pair<const char*, const char*> units[] = {
        {"km", "Kilometer"}, {"kg", "Kilogramm"}, {"EUR", "Euro"}, {"MB", "Megabyte"},
        {"min", "Minuten"},  {"kWh", "Kilowattstunden"},
    };
    for (const auto& c : units) EXPECT_EQ(vv.expand_unit(c.first).value_or("<none>"), c.second) << c.first;
    // Common words, including a case variant and short capitalised words, must not be read as
    // units.
    for (const char* word : {"Die", "der", "und", "in", "an", "Mai", "Bar", "bar", "PS", "was"})
        EXPECT_FALSE(vv.expand_unit(word).has_value()) << word;
    // Every one of these characters must have an expansion in the shipped symbol list.
    for (char s : std::string("%&$=*+<>()/-")) EXPECT_TRUE(vv.expand_symbol(s).has_value()) << s;
    EXPECT_EQ(vv.expand_symbol('%').value_or(""), " Prozent");
}

// This reads the source copy of the list and checks its format line by line. Each key must end in
// a dot, each expansion must hold no dot, since dotted expansions are passed over, and there must
// be at least 300 lines.
TEST(VVShippedLists, AreLatin1WithDotFreeExpansions) {
    std::string abk = read_file(std::string(KELVARA_SOURCE_DIR) + "data/morvent.abk");
    size_t lines = 0;
    for (size_t pos = 0; pos < abk.size();) {
        size_t end = abk.find('\n', pos);
        // Every line, the last one included, must end with '\n'. Otherwise the test stops here.
        ASSERT_NE(end, std::string::npos);
        std::string line = abk.substr(pos, end - pos);
        size_t blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        EXPECT_EQ(line[blank - 1], '.') << line;
        EXPECT_EQ(line.find('.', blank), std::string::npos) << line;
        ++lines;
        pos = end + 1;
    }
    EXPECT_GE(lines, 300u);
    for (const char* name : {"morvent.abk", "morvent.ehe", "morvent.zhl", "morvent.dtm", "morvent.smb"}) {
        std::string text = read_file(std::string(KELVARA_SOURCE_DIR) + "data/" + name);
        // The byte 0xC3 starts the UTF-8 form of the accented Latin letters, so finding it points
        // to a UTF-8 file.
        EXPECT_EQ(text.find("\xC3"), std::string::npos) << name << " looks like UTF-8";
    }
}

}  // namespace

namespace {

// The word lists say what is wrong with a hand-edited file, line by line,
// and keep every good line.
TEST(WordListFiles, ProblemsAreNamedAndGoodLinesKept) {
    TempDir dir;
    dir.write("morvent.wls",
              "# comment\n"
              "stray words\n"
              "[months]\n"
              "1 Januar Jan\r\n"
              "[no-such-list]\n"
              "lost\n"
              "[year-words]\n"
              "seit  bis\n");
    dir.write("morvent.akr", "NATO 'na:|to|\nUNO u:no\nNATO 'na:|to|\nBAD 'Q|\n");
    VVWordLists lists;
    std::vector<std::string> problems;
    // load fills the lists and appends one message per faulty line, each tagged ":line:". The
    // messages from morvent.wls come before those from morvent.akr.
    lists.load(dir.path(), problems);
    ASSERT_EQ(problems.size(), 6u);
    const char* expected[] = {":2: words outside a known list", ":5: unknown list [no-such-list]",
                              ":6: words outside a known list", ":2: not \"ACRONYM", ":3: listed twice: NATO",
                              ":4: not \"ACRONYM"};
    for (size_t k = 0; k < problems.size(); ++k)
        EXPECT_NE(problems[k].find(expected[k]), std::string::npos) << problems[k];
    // has finds any word on a kept line, even the third one. value maps a line's first word to the
    // rest, with the CR removed, as "1" giving "Januar Jan" shows.
    EXPECT_TRUE(lists.months.has("Jan"));
    ASSERT_NE(lists.months.value("1"), nullptr);
    EXPECT_EQ(*lists.months.value("1"), "Januar Jan");
    EXPECT_TRUE(lists.year_words.has("bis"));
    // A duplicate acronym is reported and the first entry stays. The malformed UNO line is not
    // stored.
    ASSERT_NE(lists.acronyms.value("NATO"), nullptr);
    EXPECT_EQ(lists.acronyms.value("UNO"), nullptr);

    // Missing files: empty lists and one problem each.
    VVWordLists none;
    problems.clear();
    // The directory does not exist, so each of the two files adds one problem and the lists stay
    // empty.
    none.load(dir.file("nowhere/"), problems);
    EXPECT_EQ(problems.size(), 2u);
    EXPECT_FALSE(none.months.has("Jan"));
}

// The shipped lists load without a complaint, and the token pass reads them.
TEST(WordListFiles, ShippedListsAreClean) {
    // Any problem reported for the shipped lists becomes a test failure of its own.
    VVWordLists lists;
    std::vector<std::string> problems;
    lists.load(KELVARA_DATA_DIR, problems);
    for (const std::string& p : problems) ADD_FAILURE() << p;
    EXPECT_TRUE(lists.months.has("Okt"));
    EXPECT_TRUE(lists.clock_words.has("Uhr"));
    EXPECT_NE(lists.fractions.value("4"), nullptr);
}

}  // namespace
