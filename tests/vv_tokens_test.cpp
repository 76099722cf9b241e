/*
 * Runs VV::next_input, the token pass, and compares its token files as '|'-joined strings.
 * next_input takes its input as text ("STRING"), as a file path, or with "-" chunk by chunk from a
 * stream set with set_input_stream. It writes the tokens to the given token path and returns an
 * open stream on that file, or nullptr when there is nothing to say or a file cannot be used.
 * Marked punctuation becomes a "; Name## mark" group, and output ends with a sentence-final ".".
 * Every returned stream is closed with counted_fclose.
 */
#include "diag.h"
#include "test_support.h"
#include "vv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string stream_text(FILE* f) {
    // The returned stream may be positioned anywhere, so it is rewound before reading up to EOF.
    std::rewind(f);
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
    return s;
}

// The tokens of a token file joined by '|'.
std::string joined(const std::string& text) {
    // Splits at blank, newline and TAB and puts '|' only between tokens. A blank inside a braced
    // command therefore still splits it.
    std::string out, token;
    for (char c : text + " ") {
        if (c == ' ' || c == '\n' || c == '\t') {
            if (!token.empty()) out += (out.empty() ? "" : "|") + token;
            token.clear();
        } else {
            token += c;
        }
    }
    return out;
}

class TokenFixture : public testing::Test {
protected:
    // Runs one "STRING" call; "<null>" when it returns none.
    std::string tokens(const std::string& text) {
        // This runs one whole-text pass: "STRING" mode, no chunking, and the fixture's token file.
        FILE* f = vv.next_input("STRING", text.c_str(), 0, "", token_path.c_str());
        if (!f) return "<null>";
        std::string s = stream_text(f);
        counted_fclose(f);
        return joined(s);
    }
    TempDir dir;
    // Members are initialised in declaration order, so dir already exists when token_path is built
    // from it.
    std::string token_path = dir.file("4242morvvv.tmp");
    VV vv{KELVARA_DATA_DIR};
};

struct PassCase {
    const char* text;
    const char* tokens;
};

TEST_F(TokenFixture, WordsNumbersAndPunctuation) {
    // Some examples: ';' before a lowercase word is a plain ".", but before a capital it is
    // marked. A comma is wrapped as ";|Komma##|;". "..." gives one Punkt group. Times read hours,
    // then "Uhr", then minutes. "25:30" is not a time, and "3:1" reads as a score. Text holding
    // only marks or symbols gives nullptr.
    const PassCase cases[] = {
        {"Hallo Welt.\n", "Hallo|Welt|;|Punkt##|.|."},
        {"Hallo Welt.", "Hallo|Welt|;|Punkt##|."},
        {"Es sind 3 Kinder", "Es|sind|drei|Kinder|."},
        {"am 3. Mai", "am|dritten|Mai|."},
        {"Es war der 3.\n", "Es|war|der|dritte|."},
        {"A4 und 4A", "A|vier|und|vier|A|."},
        {"Hauptstr. 5", "Hauptstra\xDF" "e|f\xFCnf|."},
        {"3-4 Tage", "drei|bis|vier|Tage|."},
        {"Haus-T\xFCr", "Haus|T\xFCr|."},
        {"5% mehr", "f\xFCnf|Prozent|mehr|."},
        {"Wort; weiter", "Wort|.|weiter|."},
        {"Wort; Weiter", "Wort|;|Semikolon##|.|Weiter|."},
        {"a,b", "a|;|Komma##|;|b|."},
        {"a,.", "a|;|Komma##|;|."},
        {"Welt...", "Welt|;|Punkt##|."},
        {"Wer? Ich!", "Wer|;|Fragezeichen##|?|Ich|;|Ausrufezeichen##|!|."},
        {"so: ja", "so|;|Doppelpunkt##|;|ja|."},
        {"Es ist 12:30 Uhr", "Es|ist|zw\xF6lf|Uhr|drei\xDFig|."},
        {"Am 3. Mai", "Am|dritten|Mai|."},
        {"seit dem 1. April", "seit|dem|ersten|April|."},
        {"Der 3. Mai", "Der|dritte|Mai|."},
        {"zum 12. Juni", "zum|zw\xF6lften|Juni|."},
        {"um 1:05 Uhr", "um|ein|Uhr|f\xFCnf|."},
        {"um 7:45 fuhr", "um|sieben|Uhr|f\xFCnfundvierzig|fuhr|."},
        {"ab 0:00 Uhr", "ab|null|Uhr|."},
        {"um 20:00, dann", "um|zwanzig|Uhr|;|Komma##|;|dann|."},
        {"Uhrzeit 9:30 Uhrzeit", "Uhrzeit|neun|Uhr|drei\xDFig|Uhrzeit|."},
        {"Es ist 12:30 ", "Es|ist|zw\xF6lf|Uhr|drei\xDFig|."},
        {"um 9:30 \t ", "um|neun|Uhr|drei\xDFig|."},
        {"Es steht 3:1", "Es|steht|drei|zu|eins|."},
        {"um 25:30 Uhr", "um|f\xFCnfundzwanzig|Doppelpunkt|drei\xDFig|Uhr|."},
        {"Pi ist 3,14 etwa", "Pi|ist|drei|Komma|vierzehn|etwa|."},
        {"Er zahlte 5 EUR", "Er|zahlte|f\xFCnf|Euro|."},
        {"mit 50 km/h", "mit|f\xFCnfzig|Kilometer|pro|Stunde|."},
        {"Plan B", "Plan|B|."},
        {"Postleitzahl 80331", "Postleitzahl|acht|null|drei|drei|eins|."},
        {"3.a", "drei|Punkt|a|."},
        {"z.B. so", "zum|Beispiel|so|."},
        {"d. h. hier", "das|hei\xDF" "t|hier|."},
        {"usw. Dann", "und|so|weiter|Dann|."},
        {"am Mo., dem 5.", "am|Montag|;|Komma##|;|dem|f\xFCnften|."},
        {"Obst, Brot usw.", "Obst|;|Komma##|;|Brot|und|so|weiter|."},
        {"Dr. Meier", "Doktor|Meier|."},
        {"Er kam. er ging", "Er|kam|.|er|ging|."},
        {"... ,;", "<null>"},
        {"", "<null>"},
        {"\"#@_[]", "<null>"},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.tokens) << c.text;
}

// Mended readings: thousands separators, decimals before a full stop, units
// before punctuation and letters outside the letter set.
TEST_F(TokenFixture, QuantitiesAndForeignLetters) {
    // "3,5." reads as a decimal followed by a full stop, not as an ordinal. Letters outside the
    // letter set lose their marks or become two letters, while some accented letters pass through
    // unchanged.
    const PassCase cases[] = {
        {"25.000 Menschen", "f\xFCnfundzwanzigtausend|Menschen|."},
        {"1.234.567 Euro", "eine|Million|zweihundertvierunddrei\xDFigtausendf\xFCnfhundertsiebenundsechzig|Euro|."},
        {"1.234,5 kg", "eintausendzweihundertvierunddrei\xDFig|Komma|f\xFCnf|Kilogramm|."},
        {"Es waren 3,5. Dann", "Es|waren|drei|Komma|f\xFCnf|;|Punkt##|.|Dann|."},
        {"Es kamen 25.000. Dann", "Es|kamen|f\xFCnfundzwanzigtausend|;|Punkt##|.|Dann|."},
        {"der 1000. Besucher", "der|tausendste|Besucher|."},
        {"Es sind 3; dann", "Es|sind|drei|.|dann|."},
        {"Es sind 5 km. Gut", "Es|sind|f\xFCnf|Kilometer|;|Punkt##|.|Gut|."},
        {"5 km, dann 3 h", "f\xFCnf|Kilometer|;|Komma##|;|dann|drei|Stunden|."},
        {"No\xEBl in \xC5rhus und K\xF8" "ge", "Noel|in|Arhus|und|Koge|."},
        {"caf\xE9 \xC6gir", "caf\xE9|AEgir|."},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.tokens) << c.text;
}

// A number before a full stop: a cardinal that ends the sentence unless an
// article, a month or a going sentence makes it an ordinal.
TEST_F(TokenFixture, NumbersBeforeAFullStop) {
    // "2024." and "Gleis 3." end a sentence as cardinals. A preceding article, a following month
    // (or its abbreviation), or a sentence that goes on makes the number an ordinal. Years after
    // "Jahr", "seit", "bis" or a month are read in hundreds.
    const PassCase cases[] = {
        {"Im Jahr 2024.\n", "Im|Jahr|zweitausendvierundzwanzig|;|Punkt##|.|."},
        {"Kapitel 4 bis 6.", "Kapitel|vier|bis|sechs|;|Punkt##|."},
        {"Die Hausnr. 7. Dann", "Die|Hausnummer|sieben|;|Punkt##|.|Dann|."},
        {"Gleis 3. Der Zug", "Gleis|drei|;|Punkt##|.|Der|Zug|."},
        {"Es war der 3.\n", "Es|war|der|dritte|."},
        {"am 3. Oktober", "am|dritten|Oktober|."},
        {"am 3. Okt.", "am|dritten|Oktober|."},
        {"der 2. Platz", "der|zweite|Platz|."},
        {"3. und 4. Mai", "dritte|und|vierte|Mai|."},
        {"am 3. und 4. Mai", "am|dritten|und|vierten|Mai|."},
        {"Er wurde 3. in Rom", "Er|wurde|dritte|in|Rom|."},
        {"im Jahr 1999", "im|Jahr|neunzehnhundertneunundneunzig|."},
        {"seit 1901 und bis 1800", "seit|neunzehnhunderteins|und|bis|achtzehnhundert|."},
        {"Mai 1968 kam", "Mai|neunzehnhundertachtundsechzig|kam|."},
        {"mit 1999 Leuten", "mit|eintausendneunhundertneunundneunzig|Leuten|."},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.tokens) << c.text;
}

// Signs and units that stand for words are read, not dropped.
TEST_F(TokenFixture, SymbolsAndUnitsAreSpoken) {
    // A minus before a digit reads "minus", but a free-standing '-' between numbers is dropped.
    // Fractions with a small numerator and denominator are named, while others read "durch".
    // "min." is a unit after a number and an abbreviation elsewhere.
    const PassCase cases[] = {
        {"Es hat 3 \xB0" "C", "Es|hat|drei|Grad|Celsius|."},
        {"3\xB0" "C und 50\xB0", "drei|Grad|Celsius|und|f\xFCnfzig|Grad|."},
        {"Es hat -5 \xB0" "C.", "Es|hat|minus|f\xFCnf|Grad|Celsius|;|Punkt##|."},
        {"von -3 bis -7", "von|minus|drei|bis|minus|sieben|."},
        {"3-4 und 3 - 4", "drei|bis|vier|und|drei|vier|."},
        {"\xA7 12 und \xA7\xA7 3", "Paragraf|zw\xF6lf|und|Paragrafen|drei|."},
        {"80 m\xB2 und 3 m\xB3", "achtzig|Quadratmeter|und|drei|Kubikmeter|."},
        {"2 km\xB2, 10\xB2", "zwei|Quadratkilometer|;|Komma##|;|zehn|hoch|zwei|."},
        {"mit 50 km/h und 3 m/s", "mit|f\xFCnfzig|Kilometer|pro|Stunde|und|drei|Meter|pro|Sekunde|."},
        {"1/2 Liter", "ein|halb|Liter|."},
        {"3/4 Stunde und 2/3", "drei|Viertel|Stunde|und|zwei|Drittel|."},
        {"12/7 und 1/20", "zw\xF6lf|durch|sieben|und|eins|durch|zwanzig|."},
        {"\xBD und \xBE", "ein|halb|und|drei|Viertel|."},
        {"5 \xB5m und 3 \xB5g", "f\xFCnf|Mikrometer|und|drei|Mikrogramm|."},
        {"5 \xB1 1", "f\xFCnf|plus|minus|eins|."},
        {"10,5 s und 5 min", "zehn|Komma|f\xFCnf|Sekunden|und|f\xFCnf|Minuten|."},
        {"Es dauerte 5 min. Dann", "Es|dauerte|f\xFCnf|Minuten|;|Punkt##|.|Dann|."},
        {"Es dauerte 3 h. Dann", "Es|dauerte|drei|Stunden|;|Punkt##|.|Dann|."},
        {"Er lief 100 m. Dann", "Er|lief|einhundert|Meter|;|Punkt##|.|Dann|."},
        {"Das ist min. so", "Das|ist|minimal|so|."},
        {"8 bzw. 9", "acht|beziehungsweise|neun|."},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.tokens) << c.text;
}

TEST_F(TokenFixture, CommandsAreCopiedVerbatim) {
    // A braced command stays one token and sits between its neighbours even when written without
    // blanks. Text that is only a command gets no sentence-final ".". An unclosed command is kept
    // as written, and a lone '}' is dropped.
    const PassCase cases[] = {
        {"Haus{Pause:200}t\xFCr", "Haus|{Pause:200}|t\xFCr|."},
        {"{Comment:zwei Worte} Text", "{Comment:zwei|Worte}|Text|."},
        {"{Voice:#1}", "{Voice:#1}"},  // characters inside a command are kept
        {"3{Pause:1}", "drei|{Pause:1}|."},
        {"a {Pause:5", "a|{Pause:5|."},
        {"stray } brace", "stray|brace|."},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.tokens) << c.text;

    // A command beyond 2048 characters is dropped, not split into words.
    std::string long_command = "vor {Comment:" + std::string(3000, 'x') + "} nach";
    // A command longer than 2048 characters is dropped whole, so none of its 3000 x's reaches the
    // output.
    EXPECT_EQ(tokens(long_command), "vor|nach|.");
}

TEST_F(TokenFixture, OversizedInputStaysBounded) {
    // A 300-letter word is cut into tokens of at most 121 characters.
    std::string word(300, 'a');
    std::string t = tokens(word);
    size_t longest = 0, run = 0;
    // The comma operator resets the run at each '|' and tracks the longest token in a single pass.
    for (char c : t) run = c == '|' ? 0 : run + 1, longest = std::max(longest, run);
    EXPECT_LE(longest, 121u);
    // All 300 letters survive the cut: the word is split, never truncated.
    EXPECT_EQ(std::count(t.begin(), t.end(), 'a'), 300);

    // A 10,000-digit number is spelled, never left as raw digits.
    t = tokens(std::string(10000, '9') + " Ende");
    EXPECT_EQ(t.find_first_of("0123456789"), std::string::npos);
    EXPECT_NE(t.find("neun|neun"), std::string::npos);

    // A 1 MB line and NUL and control bytes.
    std::string line;
    while (line.size() < (1u << 20)) line += "Das Haus hat 3 T\xFCren. ";
    t = tokens(line);
    EXPECT_NE(t.find("T\xFCren|;|Punkt##"), std::string::npos);
    // The explicit length keeps the embedded NUL bytes, where a plain C string would stop at the
    // first one. The NUL and control bytes are then removed, even inside the braces.
    dir.write("controls.txt", std::string("Ha\0us\x01\x7F\x1B Tor {A\0B}\n", 18));
    // An empty mode with a path reads that file.
    FILE* f = vv.next_input("", dir.file("controls.txt").c_str(), 0, "", token_path.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(joined(stream_text(f)), "Haus|Tor|{AB}|.");
    counted_fclose(f);
}

TEST_F(TokenFixture, UTF8TextIsReadAsLatin1) {
    // UTF-8 input is converted before tokens are formed. A curly quote becomes a dropped plain
    // quote, and the euro sign becomes "Euro" through the unit list.
    EXPECT_EQ(tokens("Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln"), "Gr\xFC\xDF" "e|aus|K\xF6ln|.");
    EXPECT_EQ(tokens("\xE2\x80\x9EJa\xE2\x80\x9C, sagte er"), "Ja|;|Komma##|;|sagte|er|.");
    EXPECT_EQ(tokens("Es kostet 5\xE2\x82\xAC"), "Es|kostet|f\xFCnf|Euro|.");
    EXPECT_EQ(tokens("Dvo\xC5\x99\xC3\xA1k"), "Dvor\xE1k|.");
    EXPECT_EQ(tokens("Gr\xFC\xDF" "e"), "Gr\xFC\xDF" "e|.");  // ISO-8859-1 stays as it is
}

TEST_F(TokenFixture, FilesAndStandardInputInWhole) {
    dir.write("in.txt", "Erste Zeile.\nZweite 2.\n");
    FILE* f = vv.next_input("", dir.file("in.txt").c_str(), 0, "", token_path.c_str());
    ASSERT_NE(f, nullptr);
    // A file is read whole in one call, and each line's full stop gives its own Punkt group.
    EXPECT_EQ(joined(stream_text(f)), "Erste|Zeile|;|Punkt##|.|Zweite|zwei|;|Punkt##|.|.");
    counted_fclose(f);

    EXPECT_EQ(vv.next_input("", dir.file("missing.txt").c_str(), 0, "", token_path.c_str()), nullptr);
    // An unreadable input and an unwritable token path both return nullptr.
    EXPECT_EQ(vv.next_input("STRING", "Text", 0, "", dir.file("no/such/dir/t.tmp").c_str()), nullptr);

    // Nothing to say: none, and the empty token file stays on disk.
    dir.write("blank.txt", "\n\n#'\n");
    // When nothing in the input can be spoken, the result is nullptr, but the token file is still
    // created.
    EXPECT_EQ(vv.next_input("", dir.file("blank.txt").c_str(), 0, "", token_path.c_str()), nullptr);
    EXPECT_TRUE(file_exists(token_path));
    dir.write("empty.txt", "");
    EXPECT_EQ(vv.next_input("", dir.file("empty.txt").c_str(), 0, "", token_path.c_str()), nullptr);
    // With empty input the token file holds a single blank.
    EXPECT_EQ(read_file(token_path), " ");
}

TEST_F(TokenFixture, PlantedLinkDoesNotRedirectTheTokenFile) {
    dir.write("victim", "keep me");
    // A symbolic link is planted at the token path, pointing to a file with known contents.
    ASSERT_EQ(symlink(dir.file("victim").c_str(), token_path.c_str()), 0);
    EXPECT_NE(tokens("Hallo"), "<null>");
    // The pass replaces the link with its own regular file instead of writing through it. The
    // target keeps its text, and the new file has no group or other permission bits.
    EXPECT_EQ(read_file(dir.file("victim")), "keep me");
    struct stat st;
    ASSERT_EQ(lstat(token_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(TokenFixture, IncrementalCallsTakeOneChunkEach) {
    dir.write("stdin.txt", "...\nHallo Welt.\n;;\nZweite Zeile 7\n\nnoch {Pause:1}\n");
    FILE* in = std::fopen(dir.file("stdin.txt").c_str(), "r");
    ASSERT_NE(in, nullptr);
    vv.set_input_stream(in);
    std::vector<std::string> chunks;
    for (int i = 0; i < 10; ++i) {
        // Each "-" call with chunking on reads one chunk from the set stream. The ten-call cap
        // stops a pass that never returns nullptr from looping forever.
        FILE* f = vv.next_input("", "-", 1, "", token_path.c_str());
        if (!f) break;
        chunks.push_back(joined(stream_text(f)));
        counted_fclose(f);
    }
    std::fclose(in);
    // Lines without output join the next chunk; a chunk's leading marks are ignored.
    const std::vector<std::string> expected = {"Hallo|Welt|;|Punkt##|.|.", "Zweite|Zeile|sieben|.",
                                               "noch|{Pause:1}|."};
    EXPECT_EQ(chunks, expected);
    // Once the stream is used up, end_of_input reports it, and even a "STRING" call returns
    // nullptr.
    EXPECT_TRUE(vv.end_of_input());
    EXPECT_EQ(vv.next_input("STRING", "Text", 0, "", token_path.c_str()), nullptr);
}

TEST_F(TokenFixture, OrdinaryProseBecomesGermanWords) {
    const std::string prose =
        "Am 3. Okt. 2023 besuchten ca. 25.000 Menschen die Ausstellung in der Hauptstr. 12, d.h. rund "
        "10% mehr als im Vorjahr. Der Eintritt kostete 12,50 EUR bzw. 8 EUR erm\xE4\xDFigt; Kinder bis "
        "6 J. hatten freien Eintritt. Die Halle ist 120 m lang und 3,5 km vom Bhf. entfernt.\n";
    // The prose mixes dates, abbreviations, thousands groups, a percentage, amounts with units and
    // a semicolon. No digit or '%' may survive, and each expected run of tokens must appear in
    // order.
    const std::string t = tokens(prose);
    EXPECT_EQ(t.find_first_of("0123456789%"), std::string::npos) << t;
    for (const char* expected :
         {"Am|dritten|Oktober|zweitausenddreiundzwanzig", "circa|f\xFCnfundzwanzigtausend|Menschen",
          "Hauptstra\xDF" "e|zw\xF6lf|;|Komma##", "das|hei\xDF" "t|rund|zehn|Prozent",
          "zw\xF6lf|Komma|f\xFCnfzig|Euro|beziehungsweise|acht|Euro",
          "einhundertzwanzig|Meter|lang", "drei|Komma|f\xFCnf|Kilometer|vom|Bahnhof|entfernt|;|Punkt##"})
        EXPECT_NE(t.find(expected), std::string::npos) << expected << "\n" << t;
}

}  // namespace
