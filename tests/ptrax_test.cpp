#include "ptrax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "shipped_lists.h"

namespace {

using Lines = std::vector<std::string>;

const std::vector<std::string> kClassLines = {
    "!VOK a,e,i,o,u * vowels",
    "!KONS bcdfg",
    "!GR ABC",
};

struct MatchCase {
    const char* pattern;
    const char* text;
    int upper;
    int expected;
};

TEST(MatchContext, PatternLanguage) {
    Klassenliste kli(kClassLines, "t.scr");
    const MatchCase cases[] = {
        {"a", "abc", 0, 1},         {"a", "", 0, 0},           // NUL matches no literal
        {"$b", "xb", 0, 1},         {"$", "", 0, 1},           // '$' takes NUL too
        {"@a", "b", 0, 1},          {"@a", "a", 0, 0},         {"@a", "", 0, 1},
        {"<VOK>", "e", 0, 1},       {"<VOK>", "x", 0, 0},      {"<VOK>", "", 0, 1},  // NUL in every class
        {"<VOK;ae>", "a", 0, 0},    {"<VOK;ae>", "i", 0, 1},   {"<VOK;a;e>", "e", 0, 0},
        {"<VOKAL>", "o", 0, 1},     // a defined name that is a prefix of the reference
        {"<XYZ>", "a", 0, 0},       // unknown class
        {"<<KONS>>", "bb", 0, 1},   {"<<KONS>>", "bc", 0, 0},  {"<<KONS>>", "aa", 0, 0},
        {"(a,b)c", "bc", 0, 1},     {"(a,b)c", "ac", 0, 1},    {"(a,b)c", "cc", 0, 0},
        {"(ab,a)c", "ac", 0, 1},    // position restarts for the next inner alternative
        {"x,y", "y", 0, 1},         {"x,y", "z", 0, 0},        {",x", "q", 0, 1},  // empty alternative
        {"-a", "b", 0, 1},          {"-a", "a", 0, 0},         {"-(a,b)", "c", 0, 1},
        {"-(a,b)", "b", 0, 0},      {"x-a,b", "b", 0, 1},
        {"<GR>", "a", 1, 1},        {"<GR>", "a", 0, 0},       // upper flag folds the text character
        {"a)b", "a", 0, 1},         // an unexpected ')' ends the alternative as matched
    };
    for (const auto& c : cases) {
        size_t off = 0, pos = 0;
        EXPECT_EQ(match_context(c.pattern, c.text, off, pos, c.upper, kli), c.expected)
            << c.pattern << " on \"" << c.text << "\"";
    }
}

TEST(MatchContext, PositionAdvancesPastMatchedText) {
    Klassenliste kli(kClassLines, "t.scr");
    size_t off = 0, pos = 0;
    ASSERT_EQ(match_context("(ab,a)<KONS>", "abd", off, pos, 0, kli), 1);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(off, 12u);
}

TEST(PrefixCompare, Table) {
    EXPECT_EQ(prefix_compare(nullptr, "a"), -1);
    EXPECT_EQ(prefix_compare("a", nullptr), 1);
    EXPECT_EQ(prefix_compare("VOK", "VOKAL"), 0);
    EXPECT_EQ(prefix_compare("", "X"), 0);
    EXPECT_EQ(prefix_compare("VOKAL", "VOK"), 1);
    EXPECT_EQ(prefix_compare("A", "B"), -1);
    EXPECT_EQ(prefix_compare("\xE4", "a"), -1);  // signed comparison
}

TEST(Klassenliste, EmptyNameDoesNotHideLaterClasses) {
    Klassenliste kli({"* Achtung! nur ein Kommentar", "!V aeiou"}, "t.scr");
    EXPECT_TRUE(kli.contains('a', "V", 0));
}

// A small rule set; each rule line begins with a character that is not read.
const std::vector<std::string> kRules = {
    "!VOK AEIOU\xC4\xD6\xDC",
    "!KONS BCDFGHKLMNPRSTVWXZ",
    ".A",
    "\tAA = a:",
    "\tA = a",
    ".B",
    "\tB&<VOK>=b   * voiced before a vowel",
    "\tB = p",
    ".C",
    "\t\"#\"CH=k      * word-initial on the input",
    "\t/a/CH = x       * after the output a",
    "\tCH = C",
    "\tC = ts",
    ".E",
    "\tE&#=@",
    "\te = e:          * lower case: exact match only",
    "\tE = E",
    ".H",
    "\tH = 'h",
    ".N",
    "\tN = n",
    ".S",
    "\t\xDF = s",
    "\tS = z",
    ".\xC4",
    "\t\xC4 = E:",
};

struct WordCase {
    const char* word;
    const char* expected;
};

TEST(PtraTranscribe, RulesApplyInOrderWithContexts) {
    PTRA ptra(kRules, "t.scr");
    const WordCase cases[] = {
        {"Aa", "a:"},  {"a", "a"},        // case-free search text
        {"Ab", "ap"}, {"ba", "ba"},      // post-context on a vowel, else the later rule
        {"Cha", "ka"}, {"ach", "ax"},     {"ich", "C@"},  // 'i' has no rule: skipped
        {"ech", "e:C"}, {"Ech", "EC"},   // lower-case search text matches exactly
        {"Be", "b@"},  {"Ne", "n@"},      // '#' after the search text
        {"H", "h@"},   // stress marks never reach the result, no nucleus gives '@'
        {"\xDF" "a", "sa"}, {"Sa", "za"},  // 'ß' takes the section of 'S', exact rule first
        {"\xE4", "E:"},
        {"\xE9", "e:@"},                  // accented letters are folded: 'é' becomes "ee"
        {"\xF1" "a", "na"},               // 'ñ' becomes "nj"; 'j' has no rule
        {"a1-b", "ap"},                   // digits and signs are dropped
    };
    for (const auto& c : cases) {
        auto r = ptra.transcribe(c.word);
        ASSERT_TRUE(r.has_value()) << c.word;
        EXPECT_EQ(*r, c.expected) << c.word;
    }
    EXPECT_FALSE(ptra.transcribe("1234").has_value());
    EXPECT_FALSE(ptra.transcribe("").has_value());
}

TEST(PtraTranscribe, LeftContextAtFirstLetterSeesOnlyFrame) {
    PTRA ptra(Lines{".C", "\t\"#\"C=k", "\t/#/C = g", "\tC = ts", ".A", "\tA = a"}, "t.scr");
    EXPECT_EQ(*ptra.transcribe("ca"), "ka");
    EXPECT_EQ(*ptra.transcribe("acca"), "atstsa");
    PTRA out_only(Lines{".C", "\t/#/C = g", "\tC = ts", ".A", "\tA = a"}, "t.scr");
    EXPECT_EQ(*out_only.transcribe("cac"), "gats");
}

TEST(PtraTranscribe, PostContextPastTheFrameTestsNul) {
    PTRA ptra(Lines{"!K BCD", ".A", "\tA&#<K>=e", "\tA&#X=X", "\tA = a"}, "t.scr");
    EXPECT_EQ(*ptra.transcribe("a"), "e");   // class test on NUL succeeds
    PTRA lit(Lines{".A", "\tA&#X=X", "\tA = a"}, "t.scr");
    EXPECT_EQ(*lit.transcribe("a"), "a");    // literal on NUL fails
}

TEST(PtraTranscribe, SectionsInAnyOrderAndUnknownSectionsEmpty) {
    PTRA ptra(Lines{".O", "\tO = o", "* a comment with a dot . counts? no: cut first", ".A", "\tA = a"}, "t.scr");
    EXPECT_EQ(*ptra.transcribe("oa"), "oa");
    EXPECT_EQ(*ptra.transcribe("ox"), "o");
}

using RuleFileDeath = ::testing::Test;

TEST(RuleFileDeath, MissingFileEndsWithMessageAndStatus1) {
    TempDir dir;
    EXPECT_EXIT(PTRA(dir.path(), "morvent"), ::testing::ExitedWithCode(1), "morvent\\.scr");
}

TEST(RuleFileDeath, MalformedLinesNameFileAndLine) {
    EXPECT_EXIT(PTRA(Lines{".A", "\tA & #  "}, "r.scr"), ::testing::ExitedWithCode(1), "r\\.scr:2:.*no '='");
    EXPECT_EXIT(PTRA(Lines{".A", "\tAB_CD"}, "r.scr"), ::testing::ExitedWithCode(1), "r\\.scr:2:.*without '='");
    EXPECT_EXIT(PTRA(Lines{".A", " \"#A=a"}, "r.scr"), ::testing::ExitedWithCode(1), "r\\.scr:2:.*closing");
    EXPECT_EXIT(PTRA(Lines{".A", " \"#\"=aaa"}, "r.scr"), ::testing::ExitedWithCode(1), "r\\.scr:2:.*empty search");
    EXPECT_EXIT(PTRA(Lines{"!ABCDEFGHIJ ab"}, "r.scr"), ::testing::ExitedWithCode(1), "r\\.scr:1:.*class name");
    EXPECT_EXIT(PTRA(Lines{"!V " + std::string(80, 'a')}, "r.scr"), ::testing::ExitedWithCode(1), "r\\.scr:1:.*members");
    EXPECT_EXIT(PTRA(Lines{".A", "\tA&<ABCDEFGHIJKL>=a"}, "r.scr"), ::testing::ExitedWithCode(1),
                "r\\.scr:2:.*class name in a pattern");
}

TEST(RuleFileDeath, OverlongLineIsRefused) {
    TempDir dir;
    dir.write("morvent.scr", ".A\n\tA=" + std::string(250, 'a') + "\n");
    EXPECT_EXIT(PTRA(dir.path(), "morvent"), ::testing::ExitedWithCode(1), "morvent\\.scr:2: line longer");
}

struct SylCase {
    const char* in;
    bool from_rules;
    const char* expected;
};

TEST(Syllabify, BordersGlottalStopsAndClusters) {
    const SylCase cases[] = {
        {"a:b@nt", false, "?a:|b@nt|"},     {"'a:b@nt", false, "'?a:|b@nt|"},
        {"ha:b@n", false, "ha:|b@n|"},      {"vi:a", true, "vi:|?a|"},
        {"vi:a", false, "vi:|a|"},          {"ba:@", true, "ba:|@|"},  // never '?' before schwa
        {"ha:b=n", false, "ha:|b@n|"},      {"le:z=6", false, "le:|z@r|"},
        {"va:6", false, "va:r|"},           {"ha:b=l", false, "ha:|b@l|"},
        {"n<i", false, "ni:|"},             {"<in", false, "?i:n|"},  // "<i" before a consonant
        {"nats<io:n", false, "na|ts<io:n|"},  // non-syllabic before a vowel: no hiatus
        {"matt@", false, "mat|t@|"},        {"fEnst@", false, "fEns|t@|"},
        {"?aStra", false, "?a|Stra|"},      {"?aSpra", false, "?a|Spra|"},
        {"?apfl@", false, "?a|pfl@|"},      {"?aStl@", false, "?aSt|l@|"},
        {"?aknE", false, "?a|knE|"},        {"?atsa", false, "?a|tsa|"},
        {"matS@", false, "ma|tS@|"},        {"kaSm@", false, "ka|Sm@|"},
        {"?apfa", false, "?a|pfa|"},        {"?aSva", false, "?a|Sva|"},
        {"?Enra", false, "?En|ra|"},        {"?amna", false, "?am|na|"},
        {"?anla", false, "?an|la|"},        {"?alra", false, "?al|ra|"},
        {"?akta", false, "?ak|ta|"},        {"?akra", false, "?a|kra|"},
        {"?abla", false, "?a|bla|"},        {"?aNka", false, "?aN|ka|"},
        {"?alxa", false, "?al|xa|"},        {"?arfa", false, "?ar|fa|"},
        {"?ansa", false, "?an|sa|"},        {"ha:'b@n", false, "ha:|'b@n|"},
        {"laI@", false, "laI|@|"},          {"pst", false, "pst|"},
        {"", false, "|"},                   {"ha:|b@n|", false, "ha:||b@n||"},
        // The lexicon's consonantal 'R' takes its borders like 'r'.
        {"?apRil", false, "?a|pRil|"},      {"?aStRa", false, "?a|StRa|"},
        {"?alRa", false, "?al|Ra|"},
    };
    for (const auto& c : cases) EXPECT_EQ(PTRA::syllabify(c.in, c.from_rules), c.expected) << c.in;
}

TEST(InsertBorder, WritesTheBorderOrRefusesAPositionBeyondTheText) {
    struct Case {
        const char* buffer;
        size_t n, p;
        bool done;
        const char* after;
    };
    const Case cases[] = {
        {"Str", 3, 0, true, "|Str"}, {"nSt", 3, 1, true, "n|St"}, {"nSt", 3, 3, true, "nSt|"},
        // Symbols past n are no part of the text: it ends after n + 1.
        {"ntxyz", 2, 1, true, "n|t"}, {"nt", 2, 3, false, "nt"}, {"nt", 5, 0, false, "nt"},
        {"", 0, 0, true, "|"},
    };
    for (const Case& c : cases) {
        std::string b = c.buffer;
        EXPECT_EQ(insert_border(b, c.n, c.p), c.done) << c.buffer << " " << c.p;
        EXPECT_EQ(b, c.after) << c.buffer << " " << c.p;
    }
}

TEST(Accents, DefaultAndSecondaryStress) {
    const WordCase cases[] = {
        {"ha:|b@n|", "'ha:|b@n|"},         {"?a:|b@nt|", "'?a:|b@nt|"},
        {"?a|na|na|", "'?a|na|,na|"},      {"b@|na|na|na|", "b@|'na|,na|na|"},
        {"b@|b@|na|", "b@|b@|',na|"},      {"b@|", "'b@|"},
        {"pst|", "pst|"},                  {"ha:|'b@n|", "ha:|'b@n|"},
        {"ha:|,b@n|", "'ha:|,b@n|"},       {"|", "|"},
        {"?a|na|na|na|na|", "'?a|na|na|,na|na|"},
    };
    for (const auto& c : cases) EXPECT_EQ(PTRA::accents(c.word), c.expected) << c.word;
}

}  // namespace

namespace {

// A word and its reading through the shipped rules, the syllable borders
// and the stress of rule results.
struct RuleReading {
    const char* word;
    const char* expected;
};

template <size_t N>
void expect_rule_readings(const RuleReading (&cases)[N]) {
    static const PTRA ptra(KELVARA_DATA_DIR, "morvent");
    for (const RuleReading& c : cases) {
        auto t = ptra.transcribe(c.word);
        ASSERT_TRUE(t.has_value()) << c.word;
        EXPECT_EQ(PTRA::accents(PTRA::loan_accents(PTRA::syllabify(*t, true), c.word, shipped_loans())), c.expected) << c.word;
    }
}

// The shipped German rules on vowel length, schwa, morpheme starts and the
// letters that depend on their neighbours.
TEST(GermanRules, LengthSchwaAndStemStarts) {
    const RuleReading cases[] = {
        // sharp s after a vowel lengthens it; the old spelling of dass does not
        {"Fu\xDF", "'fu:s|"},                {"gro\xDF", "'gro:s|"},
        {"da\xDF", "'das|"},
        // open syllable before an ending, and the short first syllable of
        // loanwords stressed on the penult
        {"Banane", "'ba|na:|n@|"},           {"Kanone", "ka|'no:|n@|"},
        {"automatisch", "?aU|to|'ma:|tIS|"}, {"Politiker", "po|'li:|tI|k@r|"},
        {"abstrafen", "'?ap|Stra:|f@n|"},
        // stem vowels stay full; an unstressed open e is schwa
        {"Abmeldung", "'?ap|mEl|,dUN|"},     {"aufhellen", "'?aUf|hE|l@n|"},
        {"Tagebuch", "'ta:|g@|,bu:x|"},
        // hiatus i and final i are short
        {"Diamant", "di|?a|'mant|"},        {"Taxi", "'tak|si|"},
        // st and sp start a stem after -en-, -er-, d, aus-
        {"Kinderspiel", "'kIn|d@r|,Spi:l|"}, {"Augenstern", "'?aU|g@n|,StErn|"},
        {"Wasserstoff", "'va|s@r|,StOf|"},   {"oberste", "'?o:|b@rs|t@|"},
        {"Handstand", "'hant|Stant|"},       {"Aussteiger", "'?aUs|StaI|g@r|"},
        {"Aussage", "'?aUs|za:|g@|"},        {"Nahrungssuche", "'na:|rUNs|,zu:|x@|"},
        // n before a stem in k or g; h at a stem start
        {"Einkauf", "'?aIn|kaUf|"},          {"Eisengitter", "'?aI|z@n|,gI|t@r|"},
        {"Freiheit", "'fraI|haIt|"},         {"behalten", "b@|'hal|t@n|"},
        {"Reihe", "'raI|@|"},
        // ver- inside a compound keeps its full vowel; -iv, -tum; stems in st-, sp-
        {"Hausverstand", "'haUs|fEr|,Stant|"}, {"aktiv", "?ak|'ti:f|"},
        {"Reichtum", "'raIC|tu:m|"},        {"Datum", "'da:|tUm|"},
        {"Bernstein", "'bErn|StaIn|"},      {"Beispiel", "'baI|Spi:l|"},
        {"Estrich", "'?Es|trIC|"},          {"Gehstock", "'ge:|StOk|"}, {"Rostock", "'rOs|tOk|"},
    };
    expect_rule_readings(cases);
}

// Stems, the joints of compounds and loanwords.
TEST(GermanRules, StemsJointsAndLoanwords) {
    const RuleReading cases[] = {
        // an open syllable before -en- or -er- and the next stem is long;
        // the -enen of participles and a stem in n, k, b after it are not
        {"Tomatensaft", "'to|ma:|t@n|,zaft|"},
        {"Elfmeterpunkt", "'?Elf|me:|t@r|,pUNkt|"},
        {"Gefangenenlager", "g@|'fa|N@|n@n|la:|g@r|"},
        {"Autorennen", "'?aU|to|,rE|n@n|"},
        {"Wettbewerb", "'vEt|b@|,vErp|"},
        {"ambivalent", "?am|bi|va|'lEnt|"},
        // ge- and er- that are no prefix; long e before r and a dental, long
        // o of hoch and los-, long e of der-, dem- before a word, long a of
        // Sprache; the joining s before a stem in sp-, st-
        {"geben", "'ge:|b@n|"},              {"gegen", "'ge:|g@n|"},
        {"gehen", "'ge:|@n|"},               {"gegeben", "g@|'ge:|b@n|"},
        {"Erde", "'?e:r|d@|"},               {"Erbschaft", "'?Erp|Saft|"},
        {"ernst", "'?Ernst|"},               {"erdr\xFC" "cken", "?Er|'drY|k@n|"},
        {"Wert", "'ve:rt|"},                 {"werden", "'ve:r|d@n|"},
        {"Rennpferd", "'rEn|pfe:rt|"},       {"Kupferdach", "'kU|pf@r|,dax|"},
        {"hoch", "'ho:x|"},                  {"Hochzeit", "'hOx|tsaIt|"},
        {"hochziehen", "'ho:x|tsi:|@n|"},    {"haushoch", "'haUs|ho:x|"},
        {"loslaufen", "'lo:s|laU|f@n|"},    {"dergleichen", "'de:r|glaI|C@n|"},
        {"Dermatologe", "dEr|ma|to|'lo:|g@|"},
        {"Amtssprache", "'?amts|Spra:|x@|"}, {"Forschungsstand", "'fOr|SUNs|,Stant|"},
        {"tausendstel", "'taU|z@nts|t@l|"},  // the ordinal -stel, -ste after d, t
        {"Eselstute", "'?e:|z@l|,Stu:|t@|"}, {"Teufelspakt", "'tOY|f@ls|,pakt|"},  // st after -el- begins a stem, sp does not
        // a single consonant before -heit, -lich, -los, -nis, -ling, -schaft,
        // -lein and diminutive -chen leaves the vowel long; two do not
        {"m\xF6glich", "'m2:|klIC|"},        {"Sch\xF6nheit", "'S2:n|haIt|"},
        {"Botschaft", "'bo:|tSaft|"},        {"planlos", "'pla:n|lo:s|"},
        {"Begr\xE4" "bnis", "b@|'grE:p|nIs|"}, {"Pr\xFC" "fling", "'pry:|flIN|"},
        {"M\xE4" "dchen", "'mE:t|C@n|"},     {"Kirchen", "'kIr|C@n|"},
        {"Hornisse", "'hOr|nI|s@|"},         {"polnisch", "'pOl|nIS|"},
        // an open first syllable before a stressed loan ending is short, also
        // with one syllable between; Monat keeps its long first vowel
        {"Natur", "na|'tu:r|"},              {"Idee", "?i|'de:|"},
        {"Papier", "pa|'pi:r|"},             {"Regierung", "re|'gi:|rUN|"},
        {"Moment", "mo|'mEnt|"},             {"Salat", "za|'la:t|"},
        {"Bajonett", "ba|jo|'nEt|"},        {"Tomate", "'to|ma:|t@|"},
        {"Monat", "'mo:|nat|"},              {"Melodie", "me|lo|'di:|"},
        {"Kapital", "ka|pi|'ta:l|"},        {"Kavalier", "ka|va|'li:r|"},
        // the stressed first vowel stays long before a native suffix and
        // before a Latin ending after a light syllable; not in Epigramm
        {"Ewigkeit", "'?e:|vIk|,kaIt|"},    {"Th\xFCringen", "'ty:|rI|N@n|"},
        {"Medikus", "'me:|di|,kUs|"},        {"Epigramm", "'?e|pi|,gram|"},
        {"Kalauer", "'ka:|laU|@r|"},
        // the tense vowel of an open syllable under the default stress is long
        {"widrig", "'vi:|drIC|"},            {"Mythos", "'my:|tOs|"},
        {"Pathos", "'pa:|tOs|"},
        {"Verz\xF6gerung", "fEr|'ts2:|g@|rUN|"},
        // a loan ending that stresses the first syllable leaves it the length
        // of an open tense vowel
        {"Ethiker", "'?e:|tI|k@r|"},         {"zyklisch", "'tsy:|klIS|"},
        {"Lexikon", "'lEk|si|,kOn|"},
        // a long closed syllable of a first part keeps its length before the
        // loan stress; not the -al of -algie
        {"Kathedralgotik", "ka|te|dra:l|'go:|tIk|"}, {"Neuralgie", "nOY|ral|'gi:|"},
        {"Solarpark", "'zo|la:r|,park|"},
        // a foreign spelling without a stressed ending: a heavy last syllable
        // takes the stress, else the one before it; not the English -y
        {"Aldehyd", "?al|de|'hy:t|"},        {"Isotherme", "?i|zo|'tEr|m@|"},
        {"Hickory", "'hI|ko|,ri|"},
        // single words with their own length: -ions-, Bruch, Flug, -tags,
        // System, Politik; a final umlaut u or o before one consonant is long
        {"Aktionsplan", "'?ak|ts<io:ns|,pla:n|"}, {"Aufbruch", "'?aUf|brUx|"},
        {"Abflughafen", "'?a|pflu:k|,ha:|f@n|"}, {"Alltagsleben", "'?al|ta:ks|,le:|b@n|"},
        {"Immunsystem", "'?I|mUn|,zYs|te:m|"}, {"Realpolitik", "re|?al|po|li|'ti:k|"},
        {"Molek\xFC" "l", "'mo:|l@|,ky:l|"}, {"Lik\xF6r", "li|'k2:r|"},
        // a stem's g before a consonant leaves its vowel long; not the loan's -gsieren
        {"zaghaft", "'tsa:k|haft|"},                    {"Jagdhorn", "'ja:kt|hOrn|"},
        {"befugt", "b@|'fu:kt|"},                     {"vergn\xFCgt", "fEr|'gny:kt|"},
        {"Vogt", "'fo:kt|"},                       {"bugsieren", "bUk|'si:|r@n|"},
        {"Rebstock", "'re:p|StOk|"},         {"Webseite", "'vEp|saI|t@|"},  // so does e before b
        {"Obstler", "'?o:pst|l@r|"},         {"Obstruktion", "?Ops|trUk|'ts<io:n|"},
        // the last parts -mals and -art are long, the s joining -art voiceless;
        // not Start, smart
        {"nochmals", "'nOx|ma:ls|"},                   {"Wortart", "'vOr|ta:rt|"},
        {"Lebensart", "'le:|b@n|,sa:rt|"},                  {"smart", "'smart|"},
        // the first of two vowels that make a word is long: Deo, Boa, Duo, Dia
        {"Deo", "'de:|?o|"},                 {"Boa", "'bo:|?a|"},
        {"Duo", "'du:|?o|"},                 {"Dia", "'di:|?a|"},
        // the e of the Greek -thek is long
        {"Hypothek", "hy|po|'te:k|"},
        {"Votivtier", "vo|ti:f|'ti:r|"},     // -iv before a later part is long
        // the loan's -ak is short, stressed or not
        {"Tabak", "ta|'bak|"},               {"Portulak", "'pOr|tu|,lak|"},
        // an unstressed -am is short, not the suffix -sam nor Kram
        {"Wigwam", "'vI|kvam|"},             {"Assam", "'?a|sam|"},
        {"Balsam", "'bal|za:m|"},            {"Papierkram", "'pa|pi:r|,kra:m|"},
        // long stems before a consonant: Blut, Brot, Hof, Chor, Stil, Glas, Rad;
        // before a vowel the loanword rules decide; ch of Chor is k
        {"Blutdruck", "'blu:t|drUk|"},       {"Bahnhofshalle", "'ba:n|ho:fs|,ha|l@|"},
        {"beschwerlich", "b@|'Sve:r|lIC|"},
        {"\xF6lhaltig", "'?2:l|hal|,tIC|"},
        {"Beleg", "b@|'le:k|"},              {"Privileg", "'pri|vi|,le:k|"},
        {"T\xFCrpfosten", "'ty:r|pfOs|t@n|"}, {"T\xFC" "rke", "'tYr|k@|"},
        {"Baustil", "'baUs|ti:l|"},          {"Glasur", "gla|'zu:r|"},
        {"Radfahrer", "'ra:t|fa:|r@r|"},     {"radieren", "ra|'di:|r@n|"},
        {"Schornstein", "'SOrn|StaIn|"},     {"Kirchenchor", "'kIr|C@n|,ko:r|"},
        // v of loanwords at the word start; native words keep f
        {"Vase", "'va:|z@|"},                {"Vokal", "vo|'ka:l|"},
        {"Virus", "'vi:|rUs|"},              {"Vater", "'fa:|t@r|"},
        {"Volk", "'fOlk|"},                  {"Volt", "'vOlt|"},
        {"Vibrator", "vi|'bra:|to:r|"},      {"vom", "'fo:m|"},
    };
    expect_rule_readings(cases);
}

// Words the lexicon lacks, by class: prefixes before a stem, vowels of
// loanwords before the stress, loan endings and letters with their neighbours.
TEST(GermanRules, PrefixesLoanVowelsAndEndings) {
    const RuleReading cases[] = {
        // prefixes: ur-, nach-, her- before a particle; be-, ge-, ver-,
        // zer- after un-; st, sp begin the stem after ver-, er-
        {"Urknall", "'?u:r|knal|"},          {"Nachweis", "'na:x|vaIs|"},
        {"Vordermann", "'fOr|d@r|,man|"},
        {"Nachtklub", "'naxt|klUp|"},
        {"Osterfeuer", "'?o:s|t@r|,fOY|@r|"}, {"Osteria", "?Os|'te:|ri|?a|"},
        {"heraus", "hE|'raUs|"},
        {"unbemannt", "'?Un|b@|,mant|"},     {"ungesund", "'?Un|g@|,zUnt|"},
        {"unethisch", "?Un|'?e:|tIS|"},      {"unerlaubt", "'?Un|?Er|,laUpt|"},  // un- ends its syllable
        {"Universum", "?u|ni|'vEr|zUm|"},
        {"Inundation", "?In|?Un|da|'ts<io:n|"},  // so does the Latin in-
        {"Subjekt", "zUp|'jEkt|"},           {"suboptimal", "zUp|?Op|ti|'ma:l|"},  // and sub-
        {"Objekt", "?Op|'jEkt|"},            {"Adverb", "'?at|vErp|"},  // ob- before j, ad- before v
        // the -ient, -iendum of Latin participles have i and E apart
        {"Abiturient", "?a|bi|tu|'r<iEnt|"}, {"Definiendum", "de|fi|'n<iEn|dUm|"},
        {"Show", "'So:|"},                   {"Shampoo", "'Sam|po:|"},  // English initial sh
        // the Greek -eismus, -eist keep e and i apart; not Geist, dreist
        {"Pantheismus", "pan|te|'?Is|mUs|"}, {"Deist", "de|'?Ist|"},
        {"dreist", "'draIst|"},
        // the Greek -omer, -ymer, -onem, -orem are stressed and long
        {"Elastomer", "?e|las|to|'me:r|"},   {"Theorem", "te|?o|'re:m|"},
        // zoo-, koo- of Greek and Latin words are two syllables; not Zoo
        {"Zoologie", "tso|?o|lo|'gi:|"},     {"Kooperation", "ko|?o|pe|ra|'ts<io:n|"},
        {"Zootier", "tso:|'ti:r|"},
        {"unzerbrechlich", "'?Un|tsEr|,brEC|lIC|"}, {"verstohlen", "fEr|'Sto:|l@n|"},
        {"unversehrt", "'?Un|fEr|,ze:rt|"},  // s after ver-, zer- before a vowel is voiced
        {"unver\xE4ndert", "'?Un|fEr|,?En|d@rt|"},  // ver- after un- before a vowel
        {"erstatten", "?Er|'Sta|t@n|"},
        // vowels before the stress: tense in a hiatus and before a cluster
        // that begins the next syllable, lax before a doubled consonant; the
        // -er of inter- stays a schwa
        {"Geologe", "ge|?o|'lo:|g@|"},       {"Realist", "re|?a|'lIst|"},
        {"Velodrom", "ve|lo|'dro:m|"},       {"Integration", "?In|te|gra|'ts<io:n|"},
        {"Emission", "?e|mI|'s<io:n|"},      {"dissonant", "dI|so|'nant|"},
        {"Intervention", "?In|t@r|vEn|'ts<io:n|"},
        // endings: -un, final -u, -itis, -id, -ogin, -ikum, -eur,
        // -age, -ien, -erie, -graph, -barkeit, the noun -weg
        {"Neptun", "'nEp|tu:n|"},            {"Kakadu", "'ka|ka|,du|"},
        {"Zystitis", "tsYs|'ti:|tIs|"},      {"Oxid", "?Ok|'si:t|"},
        {"Psychologin", "psy|Co|'lo:|gIn|"}, {"Klinikum", "'kli:|ni|,kUm|"},
        {"Amateur", "?a|ma|'t2:r|"},         {"Blamage", "bla|'ma:|Z@|"},
        {"Magen", "'ma:|g@n|"},              {"Tunesien", "tu|'ne:|z<i@n|"},
        {"Galerie", "ga|l@|'ri:|"},          {"Epigraph", "?e|pi|'gra:f|"},
        {"Kostbarkeit", "'kOst|ba:r|,kaIt|"}, {"Holzweg", "'hOlts|ve:k|"},
        {"kurzweg", "'kUrts|vEk|"},
        // French -ement with its schwa and nasal vowel, not the Latin one;
        // French -oir, -oire, -ique with a silent e
        {"Engagement", "?EN|ga|Z@|'ma~|"},   {"Am\xFCsement", "?a|my|z@|'ma~|"},
        {"Bombardement", "bOm|bar|d@|'ma~|"}, {"Dekrement", "de|kre|'mEnt|"},
        {"Supplement", "zU|ple|'mEnt|"},     {"Reservoir", "re|zEr|'v<oa:r|"},
        {"Accessoire", "?ak|tsE|'s<oa:r|"},  {"Boutique", "bu|'ti:k|"},
        {"Nonchalance", "nOn|Ca|'la~s|"},    {"Avance", "?a|'va~s|"},  // French -ance after a syllable
        // French ch before au, -eau, gn and in charm-; Greek ch stays k
        {"Chateau", "Sa|'to:|"},             {"Chauffeur", "So|'f2:r|"},
        {"charmant", "Sar|'mant|"},          {"Chaos", "'ka|?o:s|"},
        // French -age, -agieren with Z; the Latin -agieren keeps g
        {"Etage", "?e|'ta:|Z@|"},            {"Collage", "kO|'la:|Z@|"},
        {"couragiert", "ku|ra|'Zi:rt|"},     {"Passagier", "pa|sa|'Zi:r|"},
        {"reagieren", "re|?a|'gi:|r@n|"},
        {"Achromat", "?a|kro|'ma:t|"},       {"Achse", "'?ak|s@|"},  // Greek achr-
        // Greek and English initial st before y, oa, -ory, ereo; German St
        {"Stylus", "'sty:|lUs|"},            {"Story", "'sto:|ri|"},
        {"Stoff", "'StOf|"},
        {"Dysurie", "dYs|?u|'ri:|"},         {"Dysfunktion", "dYs|fUNk|'ts<io:n|"},  // dys- ends its syllable
        // g before m, but -gnis; schwa of -el, -er before b
        {"Zeugnis", "'tsOY|knIs|"},          {"Dogma", "'dO|gma|"},
        {"Preiselbeere", "'praI|z@l|,be:|r@|"}, {"Liederbuch", "'li:|d@r|,bu:x|"},
        {"gelb", "'gElp|"},
        // Greek -os, -em; an open e before a final -a; be- before a vowel;
        // eu before r is oe only in French endings; a heavy last syllable
        // takes the stress and shortens the open first one; long e before -ung;
        // people in -arier, -esier, -anier; -ia stressed before its i; a long
        // last vowel of two syllables takes the stress (Topas)
        {"Epos", "'?e:|pOs|"},               {"Lexem", "lEk|'se:m|"},
        {"Candela", "kan|'de:|la|"},         {"beachten", "b@|'?ax|t@n|"},
        {"teure", "'tOY|r@|"},               {"Friseure", "fri|'z2:|r@|"},
        {"Rabatt", "ra|'bat|"},              {"Tarock", "ta|'rOk|"},
        {"Relikt", "re|'lIkt|"},             {"Tatort", "'ta:|tOrt|"},
        {"Golem", "'go:|lEm|"},               {"Hades", "'ha:|dEs|"},
        {"Bewegung", "b@|'ve:|gUN|"},         {"Proletarier", "pro|le|'ta:|r<i@r|"},
        {"Media", "'me:|di|,?a|"},               {"Topas", "to|'pa:s|"},
        // -an of loans stressed, not the native -plan
        {"Titan", "ti|'ta:n|"},              {"Marzipan", "mar|tsi|'pa:n|"},
        {"Stadtplan", "'Stat|pla:n|"},
        {"Kirgisistan", "kIr|'gi:|zIs|ta:n|"},
        // English ee before k, d, p and -ling; not a German stem's
        {"Feeling", "'fi:|lIN|"},            {"Reeder", "'re:|d@r|"},
        {"Bungalow", "'bUN|ga|,lo|"},         // final -ow: the w is silent
        {"Zoom", "'tsu:m|"},                 {"Netbook", "'nEt|bUk|"},
        {"Moos", "'mo:s|"},                  {"Leader", "'li:|d@r|"},
        {"Trolley", "'trO|li|"},
        // -in of chemistry and loans stressed and long, not the feminine -in
        {"Alanin", "?a|la|'ni:n|"},          {"Delfin", "dEl|'fi:n|"},
        {"Genossin", "g@|'nO|sIn|"},         {"S\xE4" "chsin", "'zEk|sIn|"},
        {"Doktorin", "dOk|'to:|rIn|"},        {"Prinzip", "prIn|'tsi:p|"},
        {"Fabrikantin", "fa|bri|'kan|tIn|"},
        // -ier after ei is the native -er (Meier), not the loan's
        {"Wasserspeier", "'va|s@r|,SpaI|@r|"},
        // a closed schwa the ending stresses is the loan's E, not before a
        // native part with a diphthong
        {"Universum", "?u|ni|'vEr|zUm|"},    {"Inferno", "?In|'fEr|no|"},
        {"Hammelfleisch", "'ha|m@l|,flaIS|"},
        // the stem vowels of Werk, Herz, Geld keep their e; -er-, -es- at
        // joints are schwa
        {"Pfefferkorn", "'pfE|f@r|,kOrn|"},  {"Bollwerk", "'bOl|vErk|"},
        {"Herzschmerz", "'hErts|SmErts|"},   {"geisteskrank", "'gaIs|t@s|,kraNk|"},
        // a schwa stressed before a Latin ending is the full e; final -at,
        // -ol, -on take the stress with a full e before it; -eon short
        {"Nobelium", "no|'be:|l<iUm|"},      {"Kompendium", "kOm|'pEn|d<iUm|"},
        {"Referat", "re|fe|'ra:t|"},         {"Aerosol", "?a|e|ro|'zo:l|"},
        {"Azeton", "?a|tse|'to:n|"},         {"Neon", "'ne:|?On|"},
        {"Kommentar", "kO|mEn|'ta:r|"},
        // the schwa of a native first part stays before a loan stress; -er-
        // after a short open syllable or kon- and -es- before z are the loan's e
        {"Nagelbett", "na:|g@l|'bEt|"},       {"reservieren", "re|zEr|'vi:|r@n|"},
        {"konvertieren", "kOn|vEr|'ti:|r@n|"}, {"Fluoreszenz", "flu|?o|rEs|'tsEnts|"},
        // ng before a full vowel or gl; un- before g; not -ngung, -ngling
        {"Tango", "'taN|go|"},               {"anglophon", "?aN|glo|'fo:n|"},
        {"Piccolo", "pI|'ko:|lo|"},          {"Yucca", "'jU|ka|"},  // Italian and Latin cc: one k
        // -oisch, -eisch of loans: the vowels apart; not Fleisch, kreischen
        {"heroisch", "he|'ro:|?IS|"},        {"proteisch", "pro|'te:|?IS|"},
        {"Fleisch", "'flaIS|"},              {"kreischen", "'kraI|S@n|"},
        {"Linguistik", "lIN|gu|'?Is|tIk|"},  {"unglaublich", "'?Un|glaU|,plIC|"},
        {"Englisch", "'?EN|lIS|"},           {"Unterbringung", "'?Un|t@r|,brI|NUN|"},
        {"J\xFCngling", "'jYN|lIN|"},
        // Greek y long before a final consonant, tense before th, ph and a
        // cluster; e before th, ph; er- stems that are no prefix
        {"Acetyl", "?a|tse|'ty:l|"},         {"Enzym", "?En|'tsy:m|"},
        {"Hydrosph\xE4re", "hy|dros|'fE:|r@|"}, {"Methode", "me|'to:|d@|"},
        {"erotisch", "?e|'ro:|tIS|"},
        // long vowels before -ig, \xE4 before a vowel, Art, Bart, atmen, the -al
        // of a loan before a joint, a spelled length before the loan stress
        {"best\xE4tigen", "b@|'StE:|tI|g@n|"}, {"Europ\xE4" "er", "'?OY|ro|,pE:|@r|"},
        {"neuartig", "'nOY|?a:r|,tIC|"},     {"atmen", "'?a:t|m@n|"},
        {"Zentralbank", "'tsEn|tra:l|,baNk|"}, {"Stahlindustrie", "Sta:|lIn|dUs|'tri:|"},
        // linking o of Greek compounds; -ier as a glide after d, n, not l
        {"Endoskopie", "?En|dos|ko|'pi:|"},  {"Apotheke", "?a|po|'te:|k@|"},
        {"Kanadier", "ka|'na:|d<i@r|"},      {"Kavalier", "ka|va|'li:r|"},
        // French and Italian gn and -aille; n of kon-, in- before k, and at
        // a joint before k; chemical -in
        {"Bologna", "bo|'lOn|ja|"},          {"Medaille", "'me|dal|j@|"},
        {"Konkurrent", "kOn|kU|'rEnt|"},     {"Kornkammer", "'kOrn|ka|m@r|"},
        {"Cytosin", "tsy|to|'zi:n|"},
        // stems after a joint: st-, Vogel; b before -lich, d before -nung,
        // g after ei; r and h, t and h, d and w at a joint; Greek rh
        {"Messerstecher", "'mE|s@r|,StE|C@r|"}, {"Singvogel", "'zIN|fo:|g@l|"},
        {"angeblich", "'?an|ge:|,plIC|"},    {"Ordnung", "'?Or|dnUN|"},
        {"Teig", "'taIk|"},                  {"Torheit", "'to:r|haIt|"},
        {"Jachthafen", "'jaxt|ha:|f@n|"},    {"Waldweg", "'valt|ve:k|"},
        {"Rhythmus", "'rYt|mUs|"},           {"Zirrhose", "tsI|'ro:|z@|"},
        {"einvernehmlich", "'?aIn|fEr|,ne:m|lIC|"},
        // full e of Test, -berg, Welt; er-, ent- after un-; the loan's -ent-
        // stressed; ge- inside a compound, not in a loan
        {"Attest", "'?a|tEst|"},             {"Bamberg", "'bam|bErk|"},
        {"Umwelt", "'?Um|vElt|"},            {"unerwartet", "'?Un|?Er|,var|t@t|"},
        {"konzentrisch", "kOn|'tsEn|trIS|"}, {"Portamento", "pOr|ta|'mEn|to|"},
        {"Schutzgebiet", "'SUts|g@|,bi:t|"}, {"vegetarisch", "ve|ge|'ta:|rIS|"},
        // short u of Spruch and Latin -tum, long u of native -tum; -oid; d
        // before -nen; voiced s of -sam and Seite; dar- long, not Darm
        {"Spruch", "'SprUx|"},               {"Fatum", "'fa:|tUm|"},
        {"Septum", "'zEp|tUm|"},             {"Reichtum", "'raIC|tu:m|"},
        {"Asteroid", "?as|te|ro|'?i:t|"},    {"ordnen", "'?Or|dn@n|"},
        {"aufmerksam", "'?aUf|mErk|,za:m|"}, {"beidseitig", "'baIt|zaI|,tIC|"},
        {"darstellen", "'da:r|StE|l@n|"},    {"Darm", "'darm|"},
        {"Religionsphilosophie", "re|li|g<io:ns|fi|lo|zo|'fi:|"},
        // long zu-, Mut, grob, e before gn, her- before a stem; voiced s of
        // sein after an obstruent
        {"zustellen", "'tsu:|StE|l@n|"},
        {"mutma\xDFlich", "'mu:t|ma:s|,lIC|"}, {"Schmutz", "'SmUts|"},
        {"grobk\xF6rnig", "'gro:p|k9r|,nIC|"}, {"regnen", "'re:|gn@n|"},
        {"herstellen", "'he:r|StE|l@n|"},   {"Menschsein", "'mEnS|zaIn|"},
        // ab- before a vowel is a prefix only before a German stem
        {"Abitur", "?a|bi|'tu:r|"},         {"abonnieren", "?a|bO|'ni:|r@n|"},
        // Latin ti before a vowel, not after s; English final y; long \xE4 of
        // a loan's open stress, not before a double consonant
        {"Kroatien", "kro|'?a:|ts<i@n|"},    {"existentiell", "?Ek|sIs|tEn|'ts<iEl|"},
        {"Christian", "'krIs|ti|,?a:n|"},    {"Hobby", "'hO|bi|"},
        {"Rum\xE4nien", "ru|'mE:|n<i@n|"},   {"Rosette", "ro|'zE|t@|"},
    };
    expect_rule_readings(cases);
}

// Stress and vowel length of rule results: a loan ending takes the stress,
// the vowels before it are short and tense in open syllables, an open
// stressed vowel is long; unstressed prefixes give the stress to the next
// syllable; other words keep their text for the default stress.
TEST(LoanAccents, EndingsPlaceTheStress) {
    const struct {
        const char* syllabified;
        const char* word;
        const char* expected;
    } cases[] = {
        {"?a:|bra:|zi|?o:n|", "Abrasion", "?a|bra|zi|'?o:n|"},
        {"?ak|tu:|?a:|li|zi:|r@n|", "aktualisieren", "?ak|tu|?a|li|'zi:|r@n|"},
        {"u:|ni:|vEr|zi|tE:t|", "Universit\xE4t", "u|ni|vEr|zi|'tE:t|"},
        {"nEr|v2:s|", "nerv\xF6s", "nEr|'v2:s|"},
        {"pI|a|nIs|tIS|", "pianistisch", "pi|a|'nIs|tIS|"},
        {"?al|ko:|ho|lI|k@r|", "Alkoholiker", "?al|ko|'ho:|lI|k@r|"},
        {"pla:|n@t|", "Planet", "pla|'ne:t|"},                   // -et: a stressed e:
        {"nOr|ma|nIS|", "normannisch", "nOr|'ma|nIS|"},          // nn keeps the vowel short
        {"?a:|ro|ma|", "Aroma", "?a|'ro:|ma|"},                  // a final vowel: the penult
        {"gra|nIt|", "Granit", "gra|'ni:t|"},
        {"?Es|te:|tIk|", "\xC4sthetik", "?Es|'te:|tIk|"},        // -ik with a short i: the penult
        {"mu|zi:k|", "Musik", "mu|'zi:k|"},                     // -ik with a long i: the last
        {"a:|p@|rI|tIf|", "Aperitif", "a:|p@|rI|tIf|"},          // no loan ending: unchanged
        {"Sik|za:l|", "Schicksal", "Sik|za:l|"},                // native -sal
        {"tu:r|", "Tur", "tu:r|"},                              // one syllable: nothing before the stress
        {"na|ts@|", "Natie", "na|ts@|"},                        // the stressed syllable has no full vowel
        {"fEr|Ste:|@n|", "verstehen", "fEr|'Ste:|@n|"},
        {"b@|kOm|t@|", "bekommte", "b@|'kOm|t@|"},
        {"hal|t@n|", "halten", "hal|t@n|"},
        // -on by the weight of the last but one syllable
        {"bo|zo:n|", "Boson", "'bo:|zOn|"},                        // two syllables: the first
        {"?Ep|si|lo:n|", "Epsilon", "'?Ep|si|lOn|"},               // light penult: the one before
        {"?a|ga|mEm|no:n|", "Agamemnon", "?a|ga|'mEm|nOn|"},       // closed penult carries it
        {"?o|ga|nE|so:n|", "Oganesson", "?o|ga|'nE|sOn|"},         // lax vowel before ss: heavy
        {"pEn|ta|go:n|", "Pentagon", "pEn|ta|'go:n|"},             // -gon keeps its own stress
        {"do:n|", "Don", "do:n|"},                                 // one syllable: unchanged
        {"to:|bi|?a:s|", "Tobias", "to|'bi:|?as|"},                // the unstressed -as of -ias is short
        {"bar|ba|d<i@|rIn|", "Barbadierin", "bar|'ba:|d<i@|rIn|"}, // -ierin stressed like -ier
        {"le:|r@|rIn|", "Lehrerin", "le:|r@|rIn|"},                // the native -erin: unchanged
        {"g@|bi:|r@n|", "gebieren", "g@|'bi:|r@n|"},               // a native prefix right before the stress
        {"b@|ne:|vo|lEnts|", "Benevolenz", "be|ne|vo|'lEnts|"},    // be- further from it is the loan's
    };
    for (const auto& c : cases)
        EXPECT_EQ(PTRA::loan_accents(c.syllabified, c.word, shipped_loans()), c.expected) << c.word;
}

}  // namespace
