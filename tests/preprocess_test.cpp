/*
 * Tests the German preprocessing stage. TokenReader splits text into tokens and presents each in a
 * window of older tokens plus one look-ahead token. AbbreviationList maps whole tokens to
 * expansions. preprocess runs a rule file and a list over an input file and writes an output file
 * with sentences on lines. windows_of renders every window as "window|current token", so each case
 * shows both the window and where the token lies in it. The Preprocess fixture writes a small rule
 * file and list into a temp directory and runs them, while later tests use the files of the data
 * directory.
 */
#include "preprocess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "diag.h"
#include "test_support.h"

namespace {

// Classes D, C (colon), P (point) and L (letters), with three rules: time, street for a word
// ending in a point before a word starting with a digit, and numeral for two digits.
const char* const kRules =
    "D : 0123456789\n"
    "C : :\n"
    "P : .\n"
    "L : abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
    "Rules\n"
    "D*CDD AS time\n"
    "L*P BEFORE D AS street\n"
    "DD AS numeral\n";

// Every window of the input as "window|current token".
std::vector<std::string> windows_of(const std::string& input) {
    // The reader is built from a file path, so these windows come from the block-reading path that
    // a later test compares with the text-based form.
    TempDir dir;
    dir.write("in.txt", input);
    TokenReader reader(dir.file("in.txt"));
    std::vector<std::string> out;
    std::string window;
    size_t offset = 0;
    while (reader.next_window(window, offset))
        out.push_back(window + "|" + window.substr(offset, window.find(' ', offset) - offset));
    return out;
}

// A data directory with rules and abbreviations, and a run of the
// preprocessor over an input text.
class Preprocess : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("morvent.ppr", kRules);
        // Only a tab separates a token from its expansion, so the "Prof. Professor" line gives no
        // entry; numeral(42) shows that a rule's name(token) result is looked up like a plain
        // token.
        dir.write("morvent.ppa", "Dr.\tDoktor\nProf. Professor\nHauptstr.\tHauptstra\xDF" "e\nnumeral(42)\tzweiundvierzig\n");
    }
    // The status is checked without stopping the test, so the output is still read and returned
    // for comparison.
    std::string run(const std::string& input, int expected = PREPROCESS_OK) {
        dir.write("in.txt", input);
        EXPECT_EQ(preprocess(dir.file("morvent.ppr"), dir.file("morvent.ppa"), dir.file("in.txt"),
                             dir.file("out.txt")),
                  expected);
        return read_file(dir.file("out.txt"));
    }
    TempDir dir;
};

TEST(TokenReader, WindowsHoldOlderCurrentAndLookAheadTokens) {
    // Runs of blanks, tabs and newlines become one blank, parentheses become tokens of their own,
    // and the last token's window has no look-ahead.
    EXPECT_EQ(windows_of("Es  ist\t12:30\n\nUhr."),
              (std::vector<std::string>{"Es ist |Es", "Es ist 12:30 |ist", "Es ist 12:30 Uhr. |12:30",
                                        "Es ist 12:30 Uhr. |Uhr."}));
    EXPECT_EQ(windows_of("f(x)"), (std::vector<std::string>{"f ( |f", "f ( x |(", "f ( x ) |x", "f ( x ) |)"}));
    EXPECT_EQ(windows_of("eins"), (std::vector<std::string>{"eins |eins"}));
    // Empty or all-whitespace input yields no window at all.
    EXPECT_TRUE(windows_of("").empty());
    EXPECT_TRUE(windows_of(" \n\t ").empty());
}

TEST(TokenReader, ALinesLastTokensLeadTheNextLinesWindow) {
    struct Case {
        const char* line;
        size_t count;
        const char* context;  // what the next line's window begins with
        const char* after;    // the last three tokens once that line "f g" is read
    } cases[] = {
        {"a b c d e", 3, "c d e ", "e f g "}, {"a b c d e", 8, "a b c d e ", "e f g "},
        {"a b", 2, "a b ", "b f g "},         {"a", 8, "a ", "a f g "},
        {"a b c", 0, "", "f g "},             {"", 8, "", "f g "},
    };
    // context(count) gives the line's last count tokens, each followed by a blank; fed to
    // set_context, they head the next text's first window, and the offset starts past them.
    for (const Case& c : cases) {
        TokenReader line(TokenReader::FromText{}, c.line);
        size_t offset = 0;
        while (line.advance(offset)) {
        }
        EXPECT_EQ(line.context(c.count), c.context) << c.line << " / " << c.count;

        TokenReader next(TokenReader::FromText{}, "f g");
        next.set_context(line.context(c.count));
        ASSERT_TRUE(next.advance(offset));
        EXPECT_EQ(next.window(), std::string(c.context) + "f g ") << c.line;
        EXPECT_EQ(offset, std::string(c.context).size()) << c.line;
        while (next.advance(offset)) {
        }
        // After "f g" the last three tokens mix carried and new ones: line "a b" leaves "b f g ",
        // while a count of 0 or an empty line leaves "f g ".
        EXPECT_EQ(next.context(3), c.after) << c.line;

        // The same window when the line's reader goes on to the next text.
        line.restart_after("f g", c.count, true);
        ASSERT_TRUE(line.advance(offset));
        EXPECT_EQ(line.window(), std::string(c.context) + "f g ") << c.line;
        EXPECT_EQ(offset, std::string(c.context).size()) << c.line;
        while (line.advance(offset)) {
        }
        EXPECT_EQ(line.context(3), c.after) << c.line;
    }
}

TEST(TokenReader, ReadsAllBytesAsText) {
    // \xFF is the letter y with diaeresis, not the end of the input; CR and
    // NUL separate tokens.
    EXPECT_EQ(windows_of(std::string("\xFF" "a b\r\nc\0d\0e", 11)),
              (std::vector<std::string>{"\xFF" "a b |\xFF" "a", "\xFF" "a b c |b", "\xFF" "a b c d |c",
                                        "\xFF" "a b c d e |d", "\xFF" "a b c d e |e"}));
}

TEST(TokenReader, OldTokensLeaveAFullWindowAndLongTokensAreCut) {
    std::string input;
    for (int i = 0; i < 400; ++i) input += "wort" + std::to_string(i) + " ";
    std::vector<std::string> windows = windows_of(input);
    ASSERT_EQ(windows.size(), 400u);
    // Old tokens are dropped from the window so that the current token never starts past
    // kWindowRoom.
    for (const std::string& w : windows) EXPECT_LE(w.find('|'), kWindowRoom);
    EXPECT_EQ(windows.back().substr(windows.back().find('|') + 1), "wort399");

    LogCapture log;
    // A token of 3*kMaxWindowToken+10 characters is cut into three full pieces and a ten-character
    // rest, with one log line for the whole token.
    std::string long_token(3 * kMaxWindowToken + 10, 'x');
    windows = windows_of("a " + long_token + " b");
    ASSERT_EQ(windows.size(), 6u);  // a, three full pieces, the rest, b
    size_t total = 0;
    for (size_t i = 1; i < 5; ++i) {
        std::string piece = windows[i].substr(windows[i].find('|') + 1);
        EXPECT_LE(piece.size(), kMaxWindowToken);
        total += piece.size();
        EXPECT_LE(windows[i].find('|'), kWindowRoom);
    }
    // The pieces together must keep every character of the long token.
    EXPECT_EQ(total, long_token.size());
    EXPECT_EQ(windows.back().substr(windows.back().find('|') + 1), "b");
    std::string text = log.text();
    EXPECT_NE(text.find("TOKEN TOO LONG"), std::string::npos);
    EXPECT_EQ(text.find("TOKEN TOO LONG"), text.rfind("TOKEN TOO LONG"));  // once per token
}

TEST(TokenReader, TheCharacterStreamTheTokensSee) {
    struct Case {
        std::string input, stream;
    };
    // Blank runs and NULs become one blank, an empty line shrinks to one newline with the blank
    // after it dropped, leading blanks go while a trailing one stays, and parentheses get blanks
    // around them.
    const Case cases[] = {
        {"f(x)", "f ( x )"},       {"a  \t b", "a b"},      {"a\n\n b", "a\nb"},
        {"((a", "( ( a"},          {" (a) ", "( a ) "},     {std::string("a\0\0b", 4), "a b"},
        {"\xFF" "b%", "\xFF" "b %"}, {"", ""},
    };
    for (const Case& c : cases) {
        TokenReader reader(TokenReader::FromText{}, c.input);
        std::string stream;
        for (int ch; (ch = reader.next_char()) >= 0;) stream += static_cast<char>(ch);
        EXPECT_EQ(stream, c.stream) << c.input;
        // Once the stream ends, next_char keeps returning -1.
        EXPECT_EQ(reader.next_char(), -1);
    }
}

TEST(TokenReader, TheSingleTokenFormKeepsOlderTokensUpToItsRoom) {
    std::string input;
    for (int i = 0; i < 300; ++i) input += "wort" + std::to_string(i) + " ";
    TokenReader reader(TokenReader::FromText{}, input);
    int tokens = 0;
    std::string last;
    // next_token returns a buffer of older tokens ending in the current one, or nullptr at the
    // end; whole tokens drop from the front to keep it below kTokenBufferRoom.
    while (const std::string* buffer = reader.next_token()) {
        ++tokens;
        EXPECT_LT(buffer->size(), kTokenBufferRoom);
        last = *buffer;
    }
    EXPECT_EQ(tokens, 300);
    EXPECT_EQ(last.substr(last.size() - 8), " wort299");
    EXPECT_EQ(last.compare(0, 4, "wort"), 0);  // whole tokens dropped from the front
    // The buffer stays almost full, within 20 characters of its room, rather than being emptied
    // when old tokens drop out.
    EXPECT_GT(last.size(), kTokenBufferRoom - 20);
    EXPECT_EQ(reader.next_token(), nullptr);
}

// A file is read in blocks; its windows are those of the same text given
// whole, also where a block cuts a UTF-8 sequence or comes between a letter
// and its combining mark.
TEST(TokenReader, AFileReadInBlocksGivesTheWindowsOfTheWholeText) {
    for (const std::string& unit : {std::string("Stra\xC3\x9F" "e und Br\xC3\xBC" "cke (gr\xC3\xBC" "n) "),
                                    std::string("Kno\xCC\x88pfe a\xCC\x88 \xE2\x82\xAC" "5 "),
                                    std::string("Stra\xDF" "e \xFC" "ber ")}) {
        std::string input;
        // Past several blocks of 64 KiB, at shifting offsets.
        while (input.size() < 300000) input += unit + std::to_string(input.size() % 7) + " ";
        TempDir dir;
        dir.write("in.txt", input);
        TokenReader file(dir.file("in.txt"));
        TokenReader whole(TokenReader::FromText{}, input);
        std::string a, b;
        size_t oa = 0, ob = 0;
        size_t windows = 0;
        bool same = true;
        for (;;) {
            // Both readers advance in step; the first differing window or offset is reported once
            // and ends the loop.
            const bool more_a = file.next_window(a, oa), more_b = whole.next_window(b, ob);
            ASSERT_EQ(more_a, more_b) << windows;
            if (!more_a) break;
            ++windows;
            if (a != b || oa != ob) {
                same = false;
                ADD_FAILURE() << "window " << windows << ":\n" << a << "\n" << b;
                break;
            }
        }
        EXPECT_TRUE(same);
        EXPECT_GT(windows, 30000u);
    }
}

TEST(AbbreviationList, LooksUpWholeTokensWithATab) {
    TempDir dir;
    dir.write("a.ppa",
              "# comment\tnot\n"
              "Dr.\tDoktor\n"
              "Prof. Professor\n"
              "z.B.\tzum Beispiel\r\n"
              "Dr.\tzweiter\n"
              "x\n"
              "Hauptstr.\tHauptstra\xDF" "e\n");
    FILE* f = std::fopen(dir.file("a.ppa").c_str(), "r");
    AbbreviationList list(f);
    std::fclose(f);
    // Lookup is exact and case-sensitive, the first of two Dr. entries wins, the CR before a line
    // end is not part of an expansion, and comment lines or lines without a tab give no entry.
    struct {
        const char* token;
        const char* expected;
    } cases[] = {
        {"Dr.", "Doktor"},
        {"dr.", "dr."},
        {"Dr", "Dr"},
        {"Prof.", "Prof."},
        {"z.B.", "zum Beispiel"},
        {"street(Hauptstr.)", "Hauptstra\xDF" "e"},
        {"street(Ringstr.)", "street(Ringstr.)"},
        {"# comment", "# comment"},
    };
    for (const auto& c : cases) EXPECT_EQ(list.expand(c.token), c.expected) << c.token;
}

TEST(AbbreviationList, OverlongFileAndLinesAreRefused) {
    TempDir dir;
    std::string big = "Dr.\tDoktor\n";
    while (big.size() <= static_cast<size_t>(kAbbreviationFileLimit)) big += "# filler filler filler filler\n";
    dir.write("big.ppa", big);
    dir.write("line.ppa", "A.\t" + std::string(600, 'a') + "\nB.\tBe\n");
    LogCapture log;
    FILE* f = std::fopen(dir.file("big.ppa").c_str(), "r");
    AbbreviationList too_big(f);
    std::fclose(f);
    // A file over the limit loads nothing, so even its first entry is not expanded.
    EXPECT_EQ(too_big.expand("Dr."), "Dr.");
    EXPECT_NE(log.text().find("LENGTH OF ABBREVIATIONLIST EXCEEDS 65526\n"), std::string::npos);
    f = std::fopen(dir.file("line.ppa").c_str(), "r");
    AbbreviationList long_line(f);
    std::fclose(f);
    // An overlong line drops only its own entry; the next line's B. still loads.
    EXPECT_EQ(long_line.expand("A."), "A.");
    EXPECT_EQ(long_line.expand("B."), "Be");
}

TEST_F(Preprocess, WritesTokensWithMarksApartAndSentencesOnLines) {
    // Each sentence ends on its own line after its mark, set apart by blanks. 17 fits numeral but
    // has no list entry, so it comes out as the bare token, while numeral(42) is expanded.
    EXPECT_EQ(run("Es ist 12:30 Uhr. Dr. Meier kommt um 7:05 ja? 42 und 17!"),
              "Es ist zw\xF6lf Uhr drei\xDF" "ig  . \n"
              "Doktor Meier kommt um sieben Uhr f\xFCnf ja ? \n"
              "zweiundvierzig und 17 ! \n");
}

TEST_F(Preprocess, TimesDoNotSayUhrTwice) {
    // A time followed by Uhr or h drops that word, leaving extra blanks before the comma, whereas
    // before Uhrzeit the following word stays.
    EXPECT_EQ(run("um 12:00 Uhr, 1:30 h und 3:15 Uhrzeit"),
              "um zw\xF6lf Uhr   , ein Uhr drei\xDF" "ig und drei Uhr f\xFCnfzehn Uhrzeit ");
}

TEST_F(Preprocess, StreetsUseTheListBeforeTheirExpansion) {
    // Hauptstr. is expanded by its list entry; ringstr., with no entry and in lower case, still
    // gets its ending expanded.
    EXPECT_EQ(run("Hauptstr. 5 und ringstr. 7"), "Hauptstra\xDF" "e 5 und ringstra\xDF" "e 7 ");
}

TEST_F(Preprocess, ShippedDataReadsTheExampleSentence) {
    TempDir work;
    work.write("in.txt", "Am 24.12.1999 um 12:30 Uhr kam Dr. M\xFCller mit 3,50 Euro.");
    ASSERT_EQ(preprocess(KELVARA_DATA_DIR "morvent.ppr", KELVARA_DATA_DIR "morvent.ppa", work.file("in.txt"),
                         work.file("out.txt")),
              PREPROCESS_OK);
    EXPECT_EQ(read_file(work.file("out.txt")),
              "Am vierundzwanzigsten zw\xF6lften neunzehnhundertneunundneunzig um zw\xF6lf Uhr drei\xDF" "ig kam "
              "Doktor M\xFCller mit drei Euro f\xFCnfzig  . \n");
}

TEST_F(Preprocess, ShippedDataReadsTheCategoryFamilies) {
    struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"am 3. Mai", "am dritten Mai "},
        {"der 8. Mai", "der achte Mai "},
        {"3,05 Euro", "drei Euro f\xFCnf "},
        {"Tel. 0711/1234", "Telefon Null Sieben Eins Eins  , Eins Zwei Drei Vier  "},
        {"an a@b.de.", "an a \xC4tt b , Punkt , D E  .  "},
        {"www.x.com", "www , Punkt , x , Punkt , komm "},
        {"Hauptstr. 5", "Hauptstra\xDF" "e 5 "},
        {"Str. 5", "Stra\xDF" "e 5 "},
        {"Hauptstr.5", "Hauptstra\xDF" "e 5 "},
        {"3+4=7", "drei plus vier ist gleich sieben "},
        {"z.B. d.h. usw.", "zum Beispiel das hei\xDFt und so weiter "},
        {"Tel. 0711/98765-0", "Telefon Null Sieben Eins Eins  , Neun Acht Sieben Sechs F\xFCnf Null  "},
        // UTF-8 input: umlauts and the euro sign.
        {"M\xC3\xBCller zahlt 3,05\xE2\x82\xAC.", "M\xFCller zahlt drei Euro f\xFCnf  . \n"},
    };
    // Every case rewrites in.txt and out.txt in the same directory, so each output must fully
    // replace the previous case's.
    TempDir work;
    for (const auto& c : cases) {
        work.write("in.txt", c.input);
        ASSERT_EQ(preprocess(KELVARA_DATA_DIR "morvent.ppr", KELVARA_DATA_DIR "morvent.ppa", work.file("in.txt"),
                             work.file("out.txt")),
                  PREPROCESS_OK);
        EXPECT_EQ(read_file(work.file("out.txt")), c.expected) << c.input;
    }
}

TEST_F(Preprocess, MissingFilesGiveTheirResults) {
    testing::internal::CaptureStderr();
    // A missing input gives PREPROCESS_NO_INPUT and a message on standard error naming the file.
    EXPECT_EQ(preprocess(dir.file("morvent.ppr"), "", dir.file("missing.txt"), dir.file("out.txt")),
              PREPROCESS_NO_INPUT);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot open " + dir.file("missing.txt")),
              std::string::npos);

    dir.write("in.txt", "12 Dr.");
    // A missing rule file gives PREPROCESS_NO_RULES, and out.txt holds no text.
    EXPECT_EQ(preprocess(dir.file("none.ppr"), "", dir.file("in.txt"), dir.file("out.txt")), PREPROCESS_NO_RULES);
    EXPECT_EQ(read_file(dir.file("out.txt")), "");
    // No abbreviation list: the run goes on without one.
    EXPECT_EQ(preprocess(dir.file("morvent.ppr"), dir.file("none.ppa"), dir.file("in.txt"), dir.file("out.txt")),
              PREPROCESS_OK);
    // Without the list, Dr. is not expanded, and its point is written as a sentence end on its
    // own.
    EXPECT_EQ(read_file(dir.file("out.txt")), "zw\xF6lf Dr . \n");

    testing::internal::CaptureStderr();
    // An output path in a directory that does not exist gives PREPROCESS_NO_OUTPUT and a "Cannot
    // create" message.
    EXPECT_EQ(preprocess(dir.file("morvent.ppr"), "", dir.file("in.txt"), dir.file("no/such/dir/out.txt")),
              PREPROCESS_NO_OUTPUT);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot create"), std::string::npos);
}

TEST_F(Preprocess, OutputDoesNotFollowAPlantedLink) {
    dir.write("victim.txt", "keep");
    // out.txt is a symbolic link to victim.txt before the run; afterwards victim.txt keeps its
    // text, and out.txt is a regular file holding the output.
    ASSERT_EQ(symlink(dir.file("victim.txt").c_str(), dir.file("out.txt").c_str()), 0);
    EXPECT_EQ(run("42"), "zweiundvierzig ");
    EXPECT_EQ(read_file(dir.file("victim.txt")), "keep");
    struct stat st;
    ASSERT_EQ(lstat(dir.file("out.txt").c_str(), &st), 0);
    EXPECT_FALSE(S_ISLNK(st.st_mode));
}

TEST_F(Preprocess, CommandsLoadFilesOfTheDataDirectoryOnly) {
    dir.write("other.ppr", "D : 0123456789\nRules\nDD AS single_numbers\n");
    dir.write("other.ppa", "Dr.\tDoktorin\n");
    LogCapture log;
    // The commands take effect from the next token: the first 12 uses the fixture rules and the
    // second uses other.ppr's single_numbers. The command text stays in the output, and loading
    // the rules logs their print.
    EXPECT_EQ(run("12 {UsePrepocRules:other.ppr} 12 {UseAbbreviationList:other.ppa} Dr."),
              "zw\xF6lf {UsePrepocRules:other.ppr} Eins Zwei  {UseAbbreviationList:other.ppa} Doktorin ");
    EXPECT_NE(log.text().find("KEY: D  MEMBERS: 0123456789\nDD  AS single_numbers\n"), std::string::npos);

    TempDir elsewhere;
    elsewhere.write("evil.ppr", "D : 0123456789\nRules\nDD AS junk\n");
    std::string path = elsewhere.file("evil.ppr");
    // relative is "../" plus the other temp directory's name and the file name, reaching the same
    // file from the data directory.
    std::string relative = "../" + path.substr(path.rfind('/', path.size() - 10) + 1);
    std::string input = "{UsePrepocRules:" + path + "} 12 {UsePrepocRules:" + relative +
                        "} 12 {UsePrepocRules:missing.ppr} 12 {UseAbbreviationList:/etc/passwd} Dr.";
    std::string out = run(input);
    // Absolute, relative and missing rule files are all ignored, so each 12 keeps the fixture
    // rules' result, no single digits appear, and Dr. still uses the fixture list.
    EXPECT_EQ(out.substr(out.size() - 7), "Doktor ");
    EXPECT_EQ(out.find("Eins"), std::string::npos);
    size_t count = 0;
    for (size_t at = 0; (at = out.find("zw\xF6lf", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 3u);
    std::string text = log.text();
    EXPECT_NE(text.find("Command {UsePrepocRules:" + path + "} ignored"), std::string::npos);
    EXPECT_NE(text.find("Command {UseAbbreviationList:/etc/passwd} ignored"), std::string::npos);
}

TEST_F(Preprocess, LongInputAndTokensAreHandled) {
    std::string input;
    for (int i = 0; i < 20000; ++i) input += "Dr. 12:30 ";
    // The final 5000-character token exceeds the window's token size and is cut, yet its tail
    // still reaches the end of the output.
    std::string out = run(input + std::string(5000, 'z'));
    EXPECT_NE(out.find("Doktor zw\xF6lf Uhr drei\xDF" "ig"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 3), "zz ");
}

}  // namespace

// A restarted reader must forget all of the text before, even when it was
// left in the middle of a token, a separator or an empty line.
TEST(TokenReader, ARestartedReaderReadsLikeANewOne) {
    // Each left text stops the reader mid-token, after an open parenthesis, after an empty line or
    // inside a cut overlong token.
    const std::string left_texts[] = {"a (", "z. B.\n\n", std::string(kMaxWindowToken + 7, 'x'), "(("};
    const std::string text = "f(x)\n\nZahl 12 % und (a)";
    auto windows = [](TokenReader& reader) {
        std::string seen;
        size_t current = 0;
        while (reader.advance(current))
            seen += reader.window().substr(current) + (reader.paragraph_before() ? "|P|" : "|");
        return seen;
    };
    TokenReader fresh(TokenReader::FromText{}, text);
    const std::string expected = windows(fresh);
    for (const std::string& left : left_texts) {
        TokenReader reader(TokenReader::FromText{}, left);
        size_t current = 0;
        reader.advance(current);  // stopped after one step
        reader.restart(text);
        EXPECT_EQ(windows(reader), expected) << left;
    }
}
