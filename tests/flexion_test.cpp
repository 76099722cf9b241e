#include "flexion.h"

#include "fake_lexicon.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

const char* const kRules =
    "// a small rule set\n"
    "FLEXION NOM\n"
    "n * * n -\n"
    "en * * @n -   // Frauen\n"
    "er * * =6 +\n"
    "* * * * -\n"
    "ENDE\n"
    "\n"
    "FLEXION QPV\n"
    "en * * @n - QAN\n"
    "e * * @ - QAN\n"
    "\xDF" "e \xDF * @ -\n"
    "ENDE\n"
    "FLEXION KMP\n"
    "s * * s -\n"
    "ENDE\n";

void set_mtime(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string compile_text(const std::string& text, bool* ok = nullptr, std::string* errors = nullptr) {
    TempDir dir;
    dir.write("r.flx", text);
    TFlexion f;
    std::string image;
    testing::internal::CaptureStderr();
    bool result = f.Compile(dir.file("r.flx"), image);
    std::string err = testing::internal::GetCapturedStderr();
    if (ok) *ok = result;
    if (errors) *errors = err;
    return image;
}

TFlexion load_text(const std::string& text) {
    TFlexion f;
    std::string image = compile_text(text);
    EXPECT_TRUE(f.LoadImage(image));
    return f;
}

TEST(FlexionCompile, RulesAreGroupedByLastLetterLongestEndingFirst) {
    TFlexion f = load_text(kRules);
    // The empty ending is dropped; the counts agree with the records.
    EXPECT_EQ(f.RuleCount(), 7);
    EXPECT_EQ(f.Entries('n'), 3);
    EXPECT_EQ(f.Entries('r'), 1);
    EXPECT_EQ(f.Entries('e'), 2);
    EXPECT_EQ(f.Entries('s'), 1);
    EXPECT_EQ(f.Entries('x'), 0);
    EXPECT_EQ(f.Entries('N'), 0);
    EXPECT_EQ(f.Entries(0xE4), 0);

    // "en" (reversed "ne") before "n"; the two "en" rules by class.
    EXPECT_EQ(f('n', 0).ending, "ne");
    EXPECT_EQ(f('n', 0).wcl, NOM);
    EXPECT_EQ(f('n', 0).phon_ending, "@n");
    EXPECT_EQ(f('n', 1).ending, "ne");
    EXPECT_EQ(f('n', 1).wcl, QPV);
    EXPECT_EQ(f('n', 1).promote_to, QAN);
    EXPECT_EQ(f('n', 2).ending, "n");
    EXPECT_EQ(f('n', 2).base_ending, "");
    EXPECT_EQ(f('n', 2).promote_to, NOM);  // five fields: the block's class
    EXPECT_TRUE(f('r', 0).may_umlaut);

    // The 'sz' group comes first in the compiled form; "\xDF" "e" ends in 'e'.
    EXPECT_EQ(f('e', 0).ending, "e\xDF");
    EXPECT_EQ(f('e', 0).base_ending, "\xDF");
}

TEST(FlexionCompile, CompiledFormHasTheFixedLayout) {
    std::string image = compile_text("FLEXION NOM\n\xDF" " * * s -\nab * * @ - QAN\nENDE\n");
    ASSERT_GE(image.size(), kFlexionHeaderSize);
    EXPECT_EQ(image[0], 1);  // one rule in the 'sz' group
    EXPECT_EQ(image[1], 0);
    EXPECT_EQ(image[2 * 2], 1);  // one in group 'b'
    std::string records = image.substr(kFlexionHeaderSize);
    // ending, base ending, base transcription ending, transcription ending,
    // then umlaut, class and promote-to class as int16.
    std::string expected = std::string("\xDF\0\0\0s\0", 6) + std::string("\0\0\0\0\0\0", 6) +
                           std::string("ba\0\0\0@\0", 7) + std::string("\0\0\0\0\3\0", 6);
    EXPECT_EQ(records, expected);
}

TEST(FlexionCompile, MalformedFilesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
        const char* line;
    } cases[] = {
        {"REGELN NOM\n", "SchlNsselwort 'FLEXION' nicht gefunden", ", 1)"},
        {"// x\nFLEXION\n", "Keine Wortartenangabe nach 'FLEXION'", ", 2)"},
        {"FLEXION NOM QAN\n", "Zuviele Angaben nach 'FLEXION'", ", 1)"},
        {"FLEXION XYZ\n", "Fehlerhafte Wortartenangabe", ", 1)"},
        {"FLEXION NOM\nen * * @n -\n", "Unerwartetes Dateiende", ", 2)"},
        {"FLEXION NOM\nen * * @n\nENDE\n", "UngNltiges Zeilenformat", ", 2)"},
        {"FLEXION NOM\nen * * @n - NOM x\nENDE\n", "UngNltiges Zeilenformat", ", 2)"},
        {"FLEXION NOM\nSCHLUSS\n", "SchlNsselwort 'ENDE' nicht gefunden", ", 2)"},
        {"FLEXION NOM\n\nen * * @n ?\nENDE\n", "Falsche Angabe fNr <may_umlaut>", ", 3)"},
        {"FLEXION NOM\nen * * @n - XXX\nENDE\n", "Falsche Angabe fNr <promote_to>", ", 2)"},
        {"FLEXION NOM\nen * * @n - <NULL>\nENDE\n", "Falsche Angabe fNr <promote_to>", ", 2)"},
        {"FLEXION NOM\nen * * @n - NOM\n" "ENDE\nFLEXION KMP\nENDE\nENDE\n", "SchlNsselwort 'FLEXION' nicht gefunden",
         ", 6)"},
    };
    for (const Case& c : cases) {
        bool ok = true;
        std::string errors;
        compile_text(c.text, &ok, &errors);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_NE(errors.find("Fehler in 'src/flexion' ("), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.text << " gave " << errors;
        EXPECT_NE(errors.find(std::string("r.flx") + c.line), std::string::npos) << c.text << " gave " << errors;
    }
}

TEST(FlexionCompile, WarningsKeepTheOtherRules) {
    bool ok = false;
    std::string errors;
    std::string long_line = "FLEXION NOM\n// " + std::string(600, 'x') + "\nen * * @n -\nEN * * @n -\nENDE";
    TFlexion f;
    ASSERT_TRUE(f.LoadImage(compile_text(long_line, &ok, &errors)));
    EXPECT_TRUE(ok);
    EXPECT_NE(errors.find("Warnung in 'src/flexion' (257): ("), std::string::npos) << errors;
    EXPECT_NE(errors.find(" | 2): Zeile zu lang"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Regel mit ungNltigem Buchstaben 'NE'"), std::string::npos) << errors;
    // The last line needs no newline; the upper-case rule is not kept.
    EXPECT_EQ(f.RuleCount(), 1);
    EXPECT_EQ(f.Entries('n'), 1);
}

TEST(FlexionCompile, DamagedImagesAreRefused) {
    std::string image = compile_text(kRules);
    TFlexion f;
    ASSERT_TRUE(f.LoadImage(image));
    EXPECT_FALSE(f.LoadImage(image.substr(0, kFlexionHeaderSize - 1)));  // shorter than the header
    EXPECT_FALSE(f.LoadImage(image.substr(0, image.size() - 3)));         // records end early
    EXPECT_FALSE(f.LoadImage(image + "x"));                               // more than the counts
    std::string negative = image;
    negative[1] = '\x80';
    EXPECT_FALSE(f.LoadImage(negative));
    std::string wrong_group = image;
    wrong_group[2 * 1] = wrong_group[2 * 1] + 1;  // one more 'a' rule than there is
    wrong_group[2 * 5] = wrong_group[2 * 5] - 1;
    EXPECT_FALSE(f.LoadImage(wrong_group));
    EXPECT_EQ(f.RuleCount(), 7);  // a refused image leaves the rules as they were
}

// ---------------------------------------------------------------- construction

class FlexionFiles : public testing::Test {
protected:
    void SetUp() override {
        dir.write("morvent.flx", kRules);
        set_mtime(flx(), 1000000);
    }
    std::string flx() const { return dir.file("morvent.flx"); }
    std::string scf() const { return dir.file("morvent.scf"); }
    // A compiled file that differs from what the text compiles to.
    void write_other_compiled(time_t when) {
        TFlexion f;
        std::string image;
        dir.write("other.flx", "FLEXION NOM\nxy * * @ -\nENDE\n");
        ASSERT_TRUE(f.Compile(dir.file("other.flx"), image));
        dir.write("morvent.scf", image);
        set_mtime(scf(), when);
    }
    TempDir dir;
};

TEST_F(FlexionFiles, MissingCompiledFileIsBuilt) {
    TFlexion f(dir.path(), "morvent");
    EXPECT_TRUE(f.WasCompiled());
    EXPECT_EQ(f.Entries('n'), 3);
    ASSERT_TRUE(file_exists(scf()));
    TFlexion again(dir.path(), "morvent");
    EXPECT_FALSE(again.WasCompiled());
    EXPECT_EQ(again.RuleCount(), 7);
    struct stat st;
    ASSERT_EQ(stat(scf().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FlexionFiles, CompiledFileOlderThanTheTextIsRebuilt) {
    write_other_compiled(999999);
    TFlexion f(dir.path(), "morvent");
    EXPECT_TRUE(f.WasCompiled());
    EXPECT_EQ(f.Entries('y'), 0);
    EXPECT_EQ(f.Entries('n'), 3);
    TFlexion again(dir.path(), "morvent");
    EXPECT_EQ(again.Entries('n'), 3);
}

TEST_F(FlexionFiles, CompiledFileOfEqualOrLaterTimeIsUsed) {
    for (time_t when : {1000000, 1000001}) {
        write_other_compiled(when);
        TFlexion f(dir.path(), "morvent");
        EXPECT_FALSE(f.WasCompiled());
        EXPECT_EQ(f.Entries('y'), 1);
        EXPECT_EQ(f.Entries('n'), 0);
    }
}

TEST_F(FlexionFiles, TruncatedCompiledFileIsRebuilt) {
    TFlexion first(dir.path(), "morvent");
    std::string image = read_file(scf());
    for (size_t size : {size_t(0), kFlexionHeaderSize - 1, image.size() - 1}) {
        dir.write("morvent.scf", image.substr(0, size));
        set_mtime(scf(), 2000000);
        TFlexion f(dir.path(), "morvent");
        EXPECT_TRUE(f.WasCompiled()) << size;
        EXPECT_EQ(f.RuleCount(), 7);
        EXPECT_EQ(read_file(scf()), image);
    }
}

TEST_F(FlexionFiles, UnwritableCompiledFileStaysInMemory) {
    // A directory in the compiled file's place takes no file.
    ASSERT_EQ(mkdir(scf().c_str(), 0755), 0);
    TFlexion f(dir.path(), "morvent");
    EXPECT_TRUE(f.WasCompiled());
    EXPECT_EQ(f.RuleCount(), 7);
    EXPECT_FALSE(TFlexion::WriteCompiled(dir.file("missing/morvent.scf"), "x"));
    rmdir(scf().c_str());
}

TEST_F(FlexionFiles, CompiledFileAloneIsEnough) {
    { TFlexion first(dir.path(), "morvent"); }
    unlink(flx().c_str());
    TFlexion f(dir.path(), "morvent");
    EXPECT_FALSE(f.WasCompiled());
    EXPECT_EQ(f.RuleCount(), 7);
}

TEST_F(FlexionFiles, MalformedTextFallsBackToTheOlderCompiledFile) {
    write_other_compiled(999999);
    dir.write("morvent.flx", "FLEXION NOM\nen * *\nENDE\n");
    set_mtime(flx(), 1000000);
    testing::internal::CaptureStderr();
    TFlexion f(dir.path(), "morvent");
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.Entries('y'), 1);
    EXPECT_NE(errors.find("morvent.flx, 2): UngNltiges Zeilenformat"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Warnung in 'src/flexion' (223)"), std::string::npos) << errors;
}

TEST_F(FlexionFiles, NoUsableRulesEndTheProgramWithAnError) {
    dir.write("morvent.flx", "FLEXION NOM\nen * *\nENDE\n");
    EXPECT_EXIT(TFlexion(dir.path(), "morvent"), testing::ExitedWithCode(1), "morvent.flx, 2\\): UngNltiges");
    EXPECT_EXIT(TFlexion(dir.path(), "nothing"), testing::ExitedWithCode(1),
                "Fehler in 'src/flexion' \\(214\\): Konnte weder '.*nothing.flx' noch '.*nothing.scf' finden");
    dir.write("bad.scf", "short");
    EXPECT_EXIT(TFlexion(dir.path(), "bad"), testing::ExitedWithCode(1), "Konnte '.*bad.scf' nicht laden");
}

TEST_F(FlexionFiles, WarningsLeaveStandardInputAndOutputAlone) {
    dir.write("morvent.flx", std::string("FLEXION NOM\n") + std::string(700, 'x') + "\nen * * @n -\nENDE\n");
    dir.write("input.txt", "Q rest of the text\n");
    int saved = dup(0);
    int in = open(dir.file("input.txt").c_str(), O_RDONLY);
    ASSERT_GE(in, 0);
    dup2(in, 0);
    close(in);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    TFlexion f(dir.path(), "morvent");
    std::string out = testing::internal::GetCapturedStdout();
    std::string errors = testing::internal::GetCapturedStderr();
    char buffer[32] = {};
    ssize_t n = read(0, buffer, sizeof buffer - 1);
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(out, "");
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "Q rest of the text\n");
    EXPECT_NE(errors.find("Zeile zu lang"), std::string::npos);
    EXPECT_EQ(f.RuleCount(), 1);
}

// ---------------------------------------------------------------- application

class Inflection : public testing::Test {
protected:
    static const TFlexion& Shipped() {
        static const TFlexion rules(KELVARA_DATA_DIR, "morvent");
        return rules;
    }
    // Transcription and first class, or "-" when the word is no inflected form.
    std::string Inflect(const std::string& word, TWordClass c = WCL_ANY, const TFlexion* rules = nullptr) {
        TLexem l(word);
        if (!transcribe_as_inflected(rules ? *rules : Shipped(), lexicon.Access(), l, c)) {
            EXPECT_EQ(l.Transcription(), "");
            return "-";
        }
        EXPECT_EQ(l.Chars(), word);
        return l.Transcription() + " " + wcl2str(l.WordClasses()[0]) + " " + l.Lemma();
    }

    FakeLexicon lexicon{
        shared_test_words(),
        {
            {"Frau", {NOM}, "'fRaU"},         {"Mutter", {NOM}, "'mUt=6"},      {"Tag", {NOM}, "'ta:k"},
            {"Hand", {NOM}, "'hant"},         {"Blume", {NOM}, "'blu:m@"},      {"neu", {QPV}, "'nOY"},
            {"neun", {NUM}, "'nOYn"},         {"treu", {QPV}, "'tROY"},         {"alt", {QPV}, "'alt"},
            {"schnell", {QPV}, "'SnEl"},      {"dunkel", {QPV}, "'dUNk=l"},     {"arbeiten", {VRB}, "'aRbaIt=n"},
            {"fahren", {VRB}, "'fa:R@n"},     {"wandern", {VRB}, "'vand=6n"},   {"zwei", {NUM}, "'tsvaI"},
            {"zwanzig", {NUM}, "'tsvantsIC"}, {"sechs", {NUM}, "'zEks"},        {"schreiben", {VRB}, "'SRaIb=n"},
            {"auf", {ADD}, "'?aUf"},          {"aktiv", {QPV}, "?ak'ti:f"},     {"Motiv", {NOM}, "mo'ti:f"},
            {"Idee", {NOM}, "i'de:"},         {"Galaxie", {NOM}, "gala'ksi:"},  {"Familie", {NOM}, "fa'mi:l<i@"},
            {"leise", {QPV}, "'laIz@"},        {"gab", {VRB}, "'ga:p"},          {"Mops", {NOM}, "'mOps"},
            {"Freund", {NOM}, "'fROYnt"},
        },
    };
};

TEST_F(Inflection, GermanFormsComeThroughTheirBaseForms) {
    struct Case {
        const char* word;
        const char* expected;
    } cases[] = {
        {"Frauen", "'fRaU@n NOM Frau"},
        {"H\xE4user", "'hOYz=6 NOM Haus"},      // umlaut retry, voiced s
        {"H\xE4usern", "'hOYz=6n NOM Haus"},
        {"Hauses", "'haUz@s NOM Haus"},
        {"B\xFC" "cher", "'by:C=6 NOM Buch"},    // the ach-sound follows the umlaut
        {"M\xFCtter", "'mYt=6 NOM Mutter"},      // the word's umlaut removed
        {"Tage", "'ta:g@ NOM Tag"},
        {"Kinder", "'kInd=6 NOM Kind"},
        {"H\xE4nde", "'hEnd@ NOM Hand"},
        {"Blumen", "'blu:m@n NOM Blume"},
        {"alte", "'alt@ QAN alt"},
        {"\xE4lter", "'Elt=6 QAN alt"},
        {"\xE4lteste", "'Elt@st@ QAN alt"},
        {"schnellsten", "'SnElst@n QAN schnell"},
        {"dunkle", "'dUNkl@ QAN dunkel"},
        {"treue", "'tROY@ QAN treu"},
        {"macht", "'maxt VRB machen"},
        {"machst", "'maxst VRB machen"},
        {"machte", "'maxt@ VRB machen"},
        {"machend", "'max@nt QPN machen"},
        {"arbeitet", "'aRbaIt@t VRB arbeiten"},
        {"arbeitete", "'aRbaIt@t@ VRB arbeiten"},
        {"f\xE4hrt", "'fE:Rt VRB fahren"},
        {"wandert", "'vand=6t VRB wandern"},
        {"zweite", "'tsvaIt@ NUM zwei"},
        {"zwanzigsten", "'tsvantsICst@n NUM zwanzig"},
        {"sechste", "'zEkst@ NUM sechs"},
        {"aktive", "?ak'ti:v@ QAN aktiv"},     // final devoicing undone for v too
        {"Motiven", "mo'ti:v=n NOM Motiv"},
        {"Ideen", "i'de:@n NOM Idee"},          // -n after a long e or i is a syllable
        {"Galaxien", "gala'ksi:@n NOM Galaxie"},
        {"Familien", "fa'mi:l<i@n NOM Familie"},  // but not after an unstressed -ie
        {"leisen", "'laIz@n QAN leise"},        // an adjective in -e keeps its schwa
        {"leises", "'laIz@s QAN leise"},
        {"leiser", "'laIz=6 QAN leise"},
        {"gaben", "'ga:b@n VRB gab"},           // a past form's final devoicing undone
        {"M\xF6pse", "'m9ps@ NOM Mops"},       // s after p stays voiceless
        {"Mopsen", "'mOps=n NOM Mops"},
        {"Freundin", "'fROYndIn NOM Freund"},    // feminine -in after a voiced consonant
        {"Freundinnen", "'fROYndIn@n NOM Freund"},
    };
    // A lexicon that says which base forms it lacks saves look-ups, but the
    // umlaut retries (H\xE4user: no "H\xE4us", but "Haus") must still run.
    long lookups[2] = {};
    for (bool early : {false, true}) {
        lexicon.answers_may_know = early;
        lexicon.lookups = 0;
        for (const Case& c : cases) EXPECT_EQ(Inflect(c.word), c.expected) << c.word << ' ' << early;
        lookups[early] = lexicon.lookups;
    }
    EXPECT_LT(lookups[1], lookups[0]);
}

TEST_F(Inflection, WordAsWrittenWinsOverARespelling) {
    for (bool early : {false, true}) {
        lexicon.answers_may_know = early;
        lexicon.email = 1;
        // "neuen" respelled is "ne\xFCn", without its umlaut "neun".
        EXPECT_EQ(Inflect("neuen"), "'nOY@n QAN neu");
        EXPECT_EQ(Inflect("Treue"), "'tROY@ QAN treu");
        // A respelling is still tried when nothing else fits.
        EXPECT_EQ(Inflect("Muetter"), "'mYt=6 NOM Mutter");
        lexicon.email = 0;
        EXPECT_EQ(Inflect("Muetter"), "-");
    }
}

// Two lemmas behind one form: the key reads \xDF as ss and the umlaut-less
// spelling is another word. The lemma the spelling shows wins; the other is
// still found when it is the only one (old spelling Stra\xDF- for Strass).
TEST_F(Inflection, SpellingChoosesBetweenLemmasOfOneForm) {
    lexicon.Add({"Strass", {NOM}, "'StRas"});
    lexicon.Add({"Kuchen", {NOM}, "'ku:x=n"});
    struct Case {
        const char* word;
        TWordClass c;
        const char* expected;
    } without_own_lemma[] = {
        {"Stra\xDF" "en", WCL_ANY, "'StRas@n NOM Strass"},
        {"K\xFC" "chen", WCL_ANY, "'ky:C=n NOM Kuchen"},
    };
    for (const Case& c : without_own_lemma) EXPECT_EQ(Inflect(c.word, c.c), c.expected) << c.word;
    lexicon.Add({"Stra\xDF" "e", {NOM}, "'StRa:s@"});
    lexicon.Add({"K\xFC" "che", {NOM}, "'kYC@"});
    const Case with_own_lemma[] = {
        {"Stra\xDF" "en", WCL_ANY, "'StRa:s@n NOM Stra\xDF" "e"},
        {"Stra\xDF" "en", KMP, "'StRa:s@n KMP Stra\xDF" "e"},
        {"K\xFC" "chen", WCL_ANY, "'kYC@n NOM K\xFC" "che"},
        {"K\xFC" "chen", KMP, "'kYC@n KMP K\xFC" "che"},
    };
    for (const Case& c : with_own_lemma) EXPECT_EQ(Inflect(c.word, c.c), c.expected) << c.word << ' ' << c.c;
}

TEST_F(Inflection, WordsThatAreNoInflectedForms) {
    for (const char* word : {"en", "Fr", "Hkxen", "Tisch", "Hause!", "xyzen"}) EXPECT_EQ(Inflect(word), "-") << word;
}

TEST_F(Inflection, CompoundHeadRulesOnlyForCompoundHeads) {
    EXPECT_EQ(Inflect("Arbeits", KMP), "'aRbaIts KMP Arbeit");
    EXPECT_EQ(Inflect("Schul", KMP), "'Su:l KMP Schule");
    EXPECT_EQ(Inflect("Schreib", KMP), "'SRaIp KMP schreiben");
    EXPECT_EQ(Inflect("Schul"), "-");  // the class 27 skips them
    // With the class 25 only they are tried.
    EXPECT_EQ(Inflect("Frauen", KMP), "'fRaU@n KMP Frau");
    EXPECT_EQ(Inflect("machte", KMP), "-");
    // A preposition is no head form: "aufs" is not "auf" + s.
    EXPECT_EQ(Inflect("aufs", KMP), "-");
    // Nor is a conjunction or a form of sein: "Ober" is not "ob" + er,
    // "Warn" not "war" + n.
    lexicon.Add({"ob", {SBJ}, "'?Op"});
    lexicon.Add({"war", {VES}, "'va:6"});
    EXPECT_EQ(Inflect("Ober", KMP), "-");
    EXPECT_EQ(Inflect("Warn", KMP), "-");
    // A head form without an umlaut mark has no umlaut of its own: "Kor" is
    // Kore without its e, "K\xF6r" no form of it.
    lexicon.Add({"Kore", {NOM}, "'ko:R@"});
    EXPECT_EQ(Inflect("Kor", KMP), "'ko:R KMP Kore");
    EXPECT_EQ(Inflect("K\xF6r", KMP), "-");
}

// A linking -en- or -ens- moves the head's last consonant into the next
// syllable, where it is voiced again; a double ss stays voiceless.
TEST_F(Inflection, LinkingEnVoicesTheHeadsLastConsonant) {
    lexicon.Add({"Herd", {NOM}, "'he:6t"});
    lexicon.Add({"Fels", {NOM}, "'fEls"});
    lexicon.Add({"Mass", {NOM}, "'mas"});
    lexicon.Add({"Glaub", {NOM}, "'glaUp"});
    const struct {
        const char* word;
        const char* expected;
    } cases[] = {
        {"Herden", "'he:6d@n KMP Herd"},   {"Felsen", "'fElz@n KMP Fels"},  {"Massen", "'mas@n KMP Mass"},
        {"Glaubens", "'glaUb@ns KMP Glaub"}, {"Tagen", "'ta:g@n KMP Tag"},
    };
    for (const auto& c : cases) EXPECT_EQ(Inflect(c.word, KMP), c.expected) << c.word;
}

TEST_F(Inflection, RulesAreTriedInTheirOrder) {
    // Two rules for one ending: the first that fits wins, a later one is
    // reached when the first's base form is missing.
    TFlexion rules = load_text(
        "FLEXION NOM\n"
        "en * * @n -\n"
        "n * * n -\n"
        "en * * EN - NAM\n"
        "ENDE\n");
    EXPECT_EQ(Inflect("Frauen", WCL_ANY, &rules), "'fRaU@n NOM Frau");
    EXPECT_EQ(Inflect("Blumen", WCL_ANY, &rules), "'blu:m@n NOM Blume");
    TFlexion swapped = load_text("FLEXION NOM\nen * * EN -\nen * * @n -\nENDE\n");
    EXPECT_EQ(Inflect("Frauen", WCL_ANY, &swapped), "'fRaUEN NOM Frau");
    // Rules of one ending go by class before the order written.
    TFlexion by_class = load_text("FLEXION NAM\nen * * EN -\nENDE\nFLEXION NOM\nen * * @n -\nENDE\n");
    EXPECT_EQ(Inflect("Frauen", WCL_ANY, &by_class), "'fRaU@n NOM Frau");
}

TEST_F(Inflection, BaseTranscriptionMustEndWithTheRulesEnding) {
    // The base form's transcription is shorter than the ending it must have.
    lexicon.Add({"Au", {NOM}, "aU"});
    TFlexion rules = load_text("FLEXION NOM\nen * 'xyaU @n -\nen * * =n -\nENDE\n");
    EXPECT_EQ(Inflect("Auen", WCL_ANY, &rules), "'aU=n NOM Au");
    // A base form that does not fit passes the word on to the next rule.
    lexicon.Add({"T\xFCr", {NOM}, "'ty:6"});
    TFlexion tuer = load_text("FLEXION NOM\nen * n XX +\nen * 6 R@n +\nENDE\n");
    EXPECT_EQ(Inflect("T\xFCren", WCL_ANY, &tuer), "'ty:R@n NOM T\xFCr");
}

}  // namespace
