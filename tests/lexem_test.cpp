/*
 * Tests TLexem: how its type follows from its characters, how its word-class list survives copies
 * and moves, how two lexemes join into a compound, and its spelling tests and umlaut rewrites. It
 * also covers the text forms written to line vectors, files and streams, and the tokens read back
 * from them. The helper word builds a lexeme with transcription and lemma set, and several tests
 * use it for the parts of a join or for lines to write.
 */
#include "lexem.h"
#include "test_support.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The transcription and lemma are set after construction, so the type the constructor derived from
// the characters stays; with no lemma given, the lemma becomes the empty string, which a file line
// shows as "()".
TLexem word(const std::string& chars, const std::string& transcription, const std::string& lemma = "") {
    TLexem l(chars);
    l.SetTranscription(transcription);
    l.SetLemma(lemma);
    return l;
}

// Text in braces is a command only when it also closes ("{" alone is a word form), and a trailing
// "##" makes a marker only when something precedes it. A punctuation mark counts only when it
// stands alone, so ".." and ",," are word forms.
TEST(Lexem, ClassificationFollowsTheOrthography) {
    const struct {
        const char* chars;
        TLexemType type;
    } cases[] = {
        {"", empty},          {"{Accent:Rheinisch}", command}, {"{", wordform},   {"{}", command},
        {"Komma##", marker},  {"##", wordform},                {"###", marker},   {",", comma},
        {".", fullstop},      {":", colon},                    {";", semicolon},  {"!", exclamation},
        {"?", question},      {"-", hyphen},                   {"..", wordform},  {",,", wordform},
        {"Haus", wordform},
    };
    for (const auto& c : cases) {
        TLexem l(c.chars);
        EXPECT_EQ(l.Type(), c.type) << '"' << c.chars << '"';
    }
}

// A fresh lexeme holds exactly one class, WCL_ANY, which prints as "<Unbekannt>" and makes
// HasWordClass true for any class asked.
TEST(Lexem, NewLexemHasTheAnyClassAndSettersReclassify) {
    TLexem l("Haus");
    ASSERT_EQ(l.WordClassCount(), 1);
    EXPECT_EQ(l.WordClasses()[0], WCL_ANY);
    EXPECT_EQ(wcl2str(l.WordClassCount(), l.WordClasses()), "<Unbekannt>");
    EXPECT_TRUE(l.HasWordClass(VRB));
    l.SetChars(".");
    EXPECT_EQ(l.Type(), fullstop);
    // SetChars(n, ...) replaces everything from position n onward and reclassifies: the char form
    // turns "Haus##" into "HausX", not "HausX#", so the marker becomes a word form again.
    l.SetChars(0, "Haus##");
    EXPECT_EQ(l.Type(), marker);
    l.SetChars(4, 'X');
    EXPECT_EQ(l.Chars(), "HausX");
    EXPECT_EQ(l.Type(), wordform);
    // Reading at the length yields the terminating '\0', and a substring starting past the end is
    // empty rather than an error.
    EXPECT_EQ(l.CharAt(5), '\0');
    EXPECT_EQ(l.SubChars(1, 2), "au");
    EXPECT_EQ(l.SubChars(9, 2), "");

    const TWordClass two[] = {NOM, VRB};
    l.SetWordClasses(2, two);
    EXPECT_TRUE(l.HasWordClass(NOM));
    EXPECT_FALSE(l.HasWordClass(ART));
    // Asking for WCL_ANY succeeds although the list holds only NOM and VRB.
    EXPECT_TRUE(l.HasWordClass(WCL_ANY));
    EXPECT_EQ(wcl2str(l.WordClassCount(), l.WordClasses()), "NOM:VRB");
}

// A few classes are held in the lexeme itself, more on the heap: both
// survive copies, moves and a change between the two.
TEST(Lexem, ManyWordClassesSurviveCopiesAndMoves) {
    const TWordClass many[] = {NOM, VRB, QAV, ADD, ART, PRO, KNJ, TME, NAM};
    // Each count goes through copy construction, copy assignment and move construction; NAM, the
    // ninth class, must be found only when all nine are set.
    for (int16_t count : {1, 6, 7, 9}) {
        TLexem l("Haus");
        l.SetWordClasses(count, many);
        TLexem copy(l);
        TLexem assigned;
        assigned = copy;
        TLexem moved(std::move(copy));
        for (const TLexem* x : {&l, &assigned, &moved}) {
            ASSERT_EQ(x->WordClassCount(), count);
            for (int16_t i = 0; i < count; ++i) EXPECT_EQ(x->WordClasses()[i], many[i]) << count << ' ' << i;
            EXPECT_TRUE(x->HasWordClass(many[count - 1]));
            EXPECT_EQ(x->HasWordClass(NAM), count == 9);
        }
        // Shrinking to one class and growing back on the moved-to lexeme checks that it still owns
        // usable storage after the move.
        moved.SetWordClass(NOM);
        ASSERT_EQ(moved.WordClassCount(), 1);
        EXPECT_EQ(moved.WordClasses()[0], NOM);
        moved.SetWordClasses(count, many);
        EXPECT_EQ(moved.WordClasses()[count - 1], many[count - 1]);
    }
}

// The type set on the source is not carried over: the copy derives it again from "Haus".
TEST(Lexem, CopyRecomputesTheType) {
    TLexem l("Haus");
    l.SetType(empty);
    TLexem copy(l);
    EXPECT_EQ(copy.Type(), wordform);
    const TLexem& same = copy;
    copy = same;  // self-assignment keeps everything
    EXPECT_EQ(copy.Chars(), "Haus");
}

// The right part's primary stress becomes a secondary one when the left already has one, and a
// right part beginning with a vowel gets a glottal stop in front. The characters concatenate, the
// lemmas are joined with " + ", and the first class comes from the right part.
TEST(Lexem, JoiningInsertsGlottalStopAndKeepsOnePrimaryStress) {
    const struct {
        const char* left;
        const char* right;
        const char* joined;
    } cases[] = {
        {"'haUs|", "'aIn|gaN|", "'haUs|,?aIn|gaN|"},
        {"'haUs|", "aIn|", "'haUs|?aIn|"},
        {"'haUs|", "'tY:6|", "'haUs|,tY:6|"},
        {"haUs|", "'tY:6|", "haUs|'tY:6|"},
        {"'haUs|", ",?aIn|", "'haUs|,?aIn|"},
    };
    for (const auto& c : cases) {
        TLexem l = word("Haus", c.left, "Haus");
        TLexem r = word("Teil", c.right, "Teil");
        const TWordClass nom = NOM;
        r.SetWordClasses(1, &nom);
        TLexem j = l + r;
        EXPECT_EQ(j.Transcription(), c.joined) << c.left << " + " << c.right;
        EXPECT_EQ(j.Chars(), "HausTeil");
        EXPECT_EQ(j.Lemma(), "Haus + Teil");
        EXPECT_EQ(j.WordClasses()[0], NOM);
    }
}

// A default lexeme has the empty type, so += takes the right operand over instead of joining.
TEST(Lexem, JoiningOntoANonWordReplacesIt) {
    TLexem l;
    l += word("Haus", "'haUs|", "Haus");
    EXPECT_EQ(l.Chars(), "Haus");
    EXPECT_EQ(l.Lemma(), "Haus");
    EXPECT_EQ(l.Type(), wordform);
}

// Both calls must end in failed assertions: += wants a word form on the right, and SetChars a
// position no greater than the length. The patterns match the assertion texts, so rewording those
// conditions breaks this test.
TEST(LexemDeathTest, JoiningANonWordIsABrokenInvariant) {
    TLexem l("Haus");
    EXPECT_DEATH(l += TLexem("."), "l.Type\\(\\) == wordform");
    EXPECT_DEATH(l.SetChars(9, "x"), "n <= chars.length\\(\\)");
}

// A lone letter, an empty word, a word led by sharp s, a Q without u, and "ee" are refused, while
// "sch" in either case and "pf" pass.
TEST(Lexem, OnsetTest) {
    const struct {
        const char* chars;
        bool pronounceable;
    } cases[] = {
        {"Haus", true}, {"Hkx", false}, {"Aal", true}, {"\xC4pfel", true}, {"Xaver", true},
        {"Xr", false},  {"\xDF" "a", false}, {"A", false}, {"", false}, {"Qu", true}, {"Qa", false},
        {"sch", true}, {"Sch", true}, {"Stra\xDF" "e", true}, {"pfui", true}, {"ee", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TLexem(c.chars).HasPronounceableOnset(), c.pronounceable) << c.chars;
}

// An empty lexeme begins with none of the given letters, yet it consists of any set, since no
// character breaks the rule.
TEST(Lexem, CharacterSetTestsAndEndings) {
    TLexem l("Hauses");
    EXPECT_TRUE(l.EndsWith("se"));
    EXPECT_FALSE(TLexem("es").EndsWith("se"));
    EXPECT_TRUE(l.BeginsWithOneOf("HK"));
    EXPECT_FALSE(TLexem("").BeginsWithOneOf("H"));
    EXPECT_TRUE(TLexem("ADAC").ConsistsOf("ABCD"));
    EXPECT_FALSE(l.ConsistsOf("ABCD"));
    EXPECT_TRUE(TLexem("").ConsistsOf("A"));
}

// Every "ue", "oe" or "ae" pair becomes an umlaut, even across syllables ("Poet") or after q
// ("Queue"). The e must be lower case, so "Aerger" changes but "MUELLER" does not. The result
// tells whether anything changed.
TEST(Lexem, UmlautSpellings) {
    const struct {
        const char* before;
        const char* after;
        bool changed;
    } cases[] = {
        {"Mueller", "M\xFCller", true}, {"Poet", "P\xF6t", true},   {"Queue", "Q\xFC\xFC", true},
        {"MUELLER", "MUELLER", false},  {"Aerger", "\xC4rger", true}, {"e", "e", false},
    };
    for (const auto& c : cases) {
        TLexem l(c.before);
        EXPECT_EQ(l.EmailToUmlaut(), c.changed) << c.before;
        EXPECT_EQ(l.Chars(), c.after);
    }
}

// Only the last umlaut returns to its plain vowel, and the result is 1 after a change and 0
// otherwise. With the email flag, a spelled-out "ue" counts too and shrinks to one letter.
TEST(Lexem, UmlautRemovalChangesOnlyTheLastUmlaut) {
    const struct {
        const char* before;
        int email;
        const char* after;
        int result;
    } cases[] = {
        {"M\xFCllerh\xE4user", 0, "M\xFCllerhauser", 1},
        {"M\xFCtter", 0, "Mutter", 1},
        {"B\xF6", 0, "B\xF6", 0},
        {"Haus", 0, "Haus", 0},
        {"Muetter", 1, "Mutter", 1},
    };
    for (const auto& c : cases) {
        TLexem l(c.before);
        EXPECT_EQ(l.SetUmlaut(c.email), c.result) << c.before;
        EXPECT_EQ(l.Chars(), c.after);
    }
}

// The umlaut maps u: to y:, O to 9, aU to OY, a: to E:, o: to 2: and U to Y, and an x after the
// changed vowel becomes C. aI, OY and the empty transcription stay as they are.
TEST(Lexem, UmlautOfTheTranscription) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"bu:x", "by:C"}, {"lOx", "l9C"}, {"haUs", "hOYs"}, {"ta:k", "tE:k"}, {"bo:t", "b2:t"},
        {"haIs", "haIs"}, {"lO", "lO"},   {"", ""},         {"mUnt", "mYnt"}, {"gOYs", "gOYs"},
    };
    for (const auto& c : cases) {
        TLexem l("x");
        l.SetTranscription(c.before);
        l.SetUmlautPhon();
        EXPECT_EQ(l.Transcription(), c.after) << c.before;
    }
}

// put_lexem(lines, n, l) writes the n-th line, counting from 1 and growing the vector as needed. A
// word form gives its transcription, its classes and "LEX" with its characters, and a marker adds
// " ##". Punctuation and commands give their characters, as does a lexeme whose type was set to
// empty.
TEST(Lexem, WordModuleLines) {
    TLexem w = word("Haus", "'haUs|", "Haus");
    const TWordClass classes[] = {NOM, VRB};
    w.SetWordClasses(2, classes);
    TLexem m = word("Komma##", "'kO|ma:|");
    const TWordClass nam = NAM;
    m.SetWordClasses(1, &nam);
    TLexem failed("Xyz");
    failed.SetType(empty);

    std::vector<std::string> lines;
    put_lexem(lines, 1, w);
    put_lexem(lines, 2, m);
    put_lexem(lines, 3, TLexem(","));
    put_lexem(lines, 4, TLexem("{Accent:Bairisch}"));
    put_lexem(lines, 5, failed);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "'haUs| NOM:VRB LEXHaus");
    EXPECT_EQ(lines[1], "'kO|ma:| NAM LEXKomma## ##");
    EXPECT_EQ(lines[2], ",");
    EXPECT_EQ(lines[3], "{Accent:Bairisch}");
    EXPECT_EQ(lines[4], "Xyz");

    // A class beyond the real ones and a line longer than the usual ones
    // are written alike; a line is reused for a shorter one.
    TLexem any = word("Xyz", "'Iks|");
    const TWordClass any_classes[] = {NOM, WCL_ANY};
    any.SetWordClasses(2, any_classes);
    const std::string long_word(300, 'a');
    TLexem long_lexem = word(long_word, "'a:|" + std::string(100, 'b'));
    long_lexem.SetWordClasses(2, classes);
    // Overwriting a line with a long one and then a short one must leave only the short text.
    put_lexem(lines, 1, long_lexem);
    EXPECT_EQ(lines[0], "'a:|" + std::string(100, 'b') + " NOM:VRB LEX" + long_word);
    put_lexem(lines, 1, w);
    EXPECT_EQ(lines[0], "'haUs| NOM:VRB LEXHaus");
    put_lexem(lines, 2, any);
    EXPECT_EQ(lines[1], "'Iks| NOM:" + wcl2str(WCL_ANY) + " LEXXyz");
}

// The file form adds " X " before LEX, then the lemma in parentheses and "[]", and prints WCL_ANY
// as "<Unbekannt>". The stream form drops the brackets and the blank before the lemma. Non-words
// give only their characters.
TEST(Lexem, LexemeLinesOnAStream) {
    TempDir dir;
    std::string path = dir.file("out");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    TLexem w = word("Haus", "'haUs|", "Haus");
    const TWordClass classes[] = {NOM, VRB};
    w.SetWordClasses(2, classes);
    fwrite_lexem(f, w);
    fwrite_lexem(f, TLexem("."));
    fwrite_lexem(f, word("Punkt##", "'pUNkt|"));
    std::fclose(f);
    EXPECT_EQ(read_file(path), "'haUs| NOM:VRB X LEXHaus (Haus) []\n.\n'pUNkt| <Unbekannt> X LEXPunkt## () []\n");
    fwrite_lexem(nullptr, w);  // no log: nothing happens

    std::ostringstream out;
    out << w << TLexem(".");
    EXPECT_EQ(out.str(), "'haUs| NOM:VRB X LEXHaus(Haus)\n.\n");
}

// Tokens split at blanks and tabs, and each read resets the classes to one. The 1500-character
// token is skipped whole. At end of file, or with no file, the type is empty, which ends the loop.
TEST(Lexem, ReadingTokensFromAFile) {
    TempDir dir;
    std::string huge(1500, 'a');
    dir.write("tokens", "  Guten\tTag ; Punkt## .\n{Accent:Bairisch} " + huge + " Ende");
    FILE* f = std::fopen(dir.file("tokens").c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> got;
    TLexem l;
    for (;;) {
        fread_lexem(f, l);
        if (l.Type() == empty) break;
        got.push_back(l.Chars());
        EXPECT_EQ(l.WordClassCount(), 1);
    }
    std::fclose(f);
    // The over-long token is dropped, not cut into a shorter word.
    EXPECT_EQ(got, (std::vector<std::string>{"Guten", "Tag", ";", "Punkt##", ".", "{Accent:Bairisch}", "Ende"}));
    fread_lexem(nullptr, l);
    EXPECT_EQ(l.Type(), empty);
}

// A command opened with "{" is read across blanks up to its closing brace; one left open at the
// end is kept as read.
TEST(Lexem, StreamReadingJoinsACommandWithInnerBlanks) {
    std::istringstream in("{Comment: zwei Worte} Haus {offen");
    std::vector<std::string> got;
    TLexem l;
    while (in >> l) got.push_back(l.Chars());
    EXPECT_EQ(got, (std::vector<std::string>{"{Comment: zwei Worte}", "Haus", "{offen"}));
}

// Every real tag must read back from its own text, and "<NULL>" reads as WCL_ANY. Lower-case or
// empty text reads as WCL_ERROR, and a value beyond the named ones prints a catch-all text.
TEST(WordClass, TagsAndTheirTexts) {
    EXPECT_EQ(wcl2str(NOM), "NOM");
    EXPECT_EQ(wcl2str(KMP), "KMP");
    EXPECT_EQ(wcl2str(WCL_COUNT), "<Anzahl_der_Wortklassen>");
    EXPECT_EQ(wcl2str(WCL_ERROR), "<Fehler>");
    EXPECT_EQ(wcl2str(static_cast<TWordClass>(40)), "<Da_ist_etwas_schiefgelaufen>");
    for (int c = 0; c < WCL_COUNT; ++c) EXPECT_EQ(str2wcl(wcl2str(static_cast<TWordClass>(c))), c);
    EXPECT_EQ(str2wcl("<NULL>"), WCL_ANY);
    // The printed names of 27 and 28 are no tags.
    EXPECT_EQ(str2wcl("<Unbekannt>"), WCL_ERROR);
    EXPECT_EQ(str2wcl("<Fehler>"), WCL_ERROR);
    EXPECT_EQ(str2wcl("nom"), WCL_ERROR);
    EXPECT_EQ(str2wcl(""), WCL_ERROR);
    const TWordClass none[] = {NOM};
    // Printing a list of zero classes ends in a failed assertion.
    EXPECT_DEATH(wcl2str(0, none), "cnt_wcls != 0");
}

}  // namespace
