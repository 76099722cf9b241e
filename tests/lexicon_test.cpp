#include "lexicon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "byte_table.h"
#include "lexem.h"
#include "morvent.h"
#include "ptrax.h"
#include "test_support.h"
#include "shipped_lists.h"

namespace {

// A data directory with a small main lexicon and the shipped rules.
class LexiconFixture : public testing::Test {
protected:
    void SetUp() override {
        std::string lex =
            "Haus\tNOM\t'haUs\n"
            "Kind\tNOM\tkInt\n"
            "o\tINJ\to:\n"
            "Tag\tNOM:ADD\tta:k\n"
            "Tag\tVRB\tta:g\n";
        lexicon_substitute(lex);
        data.write("morvent.sce", lex);
        data.write("morvent.scr", read_file(KELVARA_DATA_DIR "morvent.scr"));
        data.write("compound-parts.lst", read_file(KELVARA_DATA_DIR "compound-parts.lst"));
        data.write("loan-stress.lst", read_file(KELVARA_DATA_DIR "loan-stress.lst"));
        lexicon = std::make_unique<TLexicon>(data.path().c_str());
    }
    TLexem run(const std::string& word) {
        TLexem l(word);
        lexicon->transcribe(l, 1);
        return l;
    }
    TempDir data;
    std::unique_ptr<TLexicon> lexicon;
};

TEST_F(LexiconFixture, StrategiesGiveTranscriptionLemmaAndClass) {
    struct Case {
        const char* word;
        const char* transcription;
        const char* lemma;
        const char* classes;
    } cases[] = {
        {"Haus", "'haUs|", "Haus", "NOM"},
        {"HAUS", "'haUs|", "Haus", "NOM"},           // same letters in other capitals
        {"Kind", "'kInt|", "Kind", "NOM"},            // a "'" is put in front
        {"ADAC", "?a:|de:|?a:|'tse:|", "AbkNrzung", "NAM"},
        {"str", "?Es|te:|'?Er|", "AbkNrzung", "NAM"},  // lower-case consonants only
        {"\xDF", "?Es|'tsEt|", "AbkNrzung", "NAM"},
        {"\xD1", "'?En|", "AbkNrzung", "NAM"},       // no name of its own: spelled as N
        {"Lampe", "'lam|p@|", "PTRA-Transkription", "NAM"},
        {"o", "'?o:|", "o", "INJ"},                   // one letter: looked up for any class
    };
    for (const auto& c : cases) {
        TLexem l = run(c.word);
        EXPECT_EQ(l.Transcription(), c.transcription) << c.word;
        EXPECT_EQ(l.Lemma(), c.lemma) << c.word;
        EXPECT_EQ(wcl2str(l.WordClassCount(), l.WordClasses()), c.classes) << c.word;
        EXPECT_EQ(l.Chars(), c.word);
        EXPECT_EQ(l.Type(), wordform);
    }
}

// A known first part before a rest only the rules read, unless the rest
// is an ending of the whole word after its consonants or the word ends as
// a stressed loan does but no native word; an unknown first part before a
// known noun, unless the word begins as no German word does.
// Finished words are kept for reuse in two generations of 2048: a word
// found in either, moved from the older to the newer, or asked again with
// another email flag reads as it does afresh, across several changes of
// generation.
TEST_F(LexiconFixture, ReusedWordsReadAsTheyDoAfresh) {
    TLexicon fresh(data.path().c_str());
    const char* onsets[] = {"b", "d", "f", "g", "k", "l", "m", "n", "p", "r", "s", "t", "w", "z", "sch", "st"};
    const char* vowels[] = {"a", "e", "i", "o", "u", "ei", "au", "\xE4"};
    std::vector<std::string> words;
    for (size_t i = 0; i < 6000; ++i)
        words.push_back(std::string(onsets[i % 16]) + vowels[i / 16 % 8] + onsets[i / 128 % 16] +
                        vowels[i / 2048 % 8] + "n");
    words.insert(words.begin() + 100, {"Haus", "HAUS", ".", "Tag", "Kinder"});
    std::vector<std::string> sequence;
    for (size_t i = 0; i < words.size(); ++i) {
        sequence.push_back(words[i]);
        // Back by less than a generation, by more, and by more than two.
        for (size_t back : {7u, 2500u, 4500u})
            if (i % 3 == back % 3 && i >= back) sequence.push_back(words[i - back]);
    }
    int differing = 0;
    for (size_t i = 0; i < sequence.size() && differing < 5; ++i) {
        const int email = i % 11 == 0 ? 0 : 1;
        TLexem reused(sequence[i]), anew(sequence[i]);
        lexicon->transcribe(reused, email);
        fresh.forget_words();
        fresh.transcribe(anew, email);
        const bool same = reused.Chars() == anew.Chars() && reused.Transcription() == anew.Transcription() &&
                          reused.Lemma() == anew.Lemma() && reused.Type() == anew.Type() &&
                          wcl2str(reused.WordClassCount(), reused.WordClasses()) ==
                              wcl2str(anew.WordClassCount(), anew.WordClasses());
        if (!same) ++differing;
        EXPECT_TRUE(same) << i << " " << sequence[i] << ": " << reused.Transcription() << " / "
                          << anew.Transcription();
    }
}

TEST_F(LexiconFixture, KnownPartsBesidePartsOfTheRules) {
    const struct {
        const char* word;
        const char* lemma;
    } cases[] = {
        {"Kindbrukung", "Kind + PTRA-Transkription"},
        {"Kindstens", "PTRA-Transkription"},
        {"Kindstung", "PTRA-Transkription"},
        {"Kindschen", "PTRA-Transkription"},
        {"Kindschnerin", "PTRA-Transkription"},
        {"Kindbrukin", "PTRA-Transkription"},
        {"Kindbrundin", "Kind + PTRA-Transkription"},
        {"Krummhaus", "PTRA-Transkription + Haus"},
        {"Ljubhaus", "PTRA-Transkription"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.word).Lemma(), c.lemma) << c.word;
}

TEST_F(LexiconFixture, LiterallyChecksOnsetAndAskedClass) {
    TLexem hkx("Hkx");
    EXPECT_FALSE(lexicon->transcribe_literally(hkx, WCL_ANY));
    TLexem o("o");
    EXPECT_FALSE(lexicon->transcribe_literally(o, INJ));  // a particular class refuses one letter
    TLexem tag("Tag");
    EXPECT_TRUE(lexicon->transcribe_literally(tag, ADD));
    EXPECT_EQ(wcl2str(tag.WordClassCount(), tag.WordClasses()), "ADD");
    TLexem tag2("Tag");
    EXPECT_FALSE(lexicon->transcribe_literally(tag2, VRB));  // only the first entry is tested
    EXPECT_EQ(lexicon->lookup_flag, 1);
}

TEST_F(LexiconFixture, MarkersCommandsAndFailures) {
    TLexem m = run("Komma##");
    EXPECT_EQ(m.Type(), marker);
    EXPECT_EQ(m.Lemma(), "PTRA-Transkription");
    EXPECT_NE(m.Transcription().find('|'), std::string::npos);
    TLexem cmd = run("{Accent:Rheinisch}");
    EXPECT_EQ(cmd.Type(), command);
    EXPECT_TRUE(cmd.Transcription().empty());
    TLexem comma = run(",");
    EXPECT_TRUE(comma.Transcription().empty());
    TLexem none = run("1234");  // no usable letter
    EXPECT_EQ(none.Type(), empty);
    EXPECT_EQ(none.Chars(), "1234");
    EXPECT_TRUE(none.Transcription().empty());
}

TEST_F(LexiconFixture, FixedPrefixesMatchExactly) {
    for (const char* p : {"be", "Be", "ent", "Zer", "inter", "Inter"}) {
        TLexem l(p);
        EXPECT_TRUE(lexicon->transcribe_as_prefix(l)) << p;
        EXPECT_EQ(l.Lemma(), "Praefix");
    }
    for (const char* p : {"BE", "bei", "Ents", "INTER", "int"}) {
        TLexem l(p);
        EXPECT_FALSE(lexicon->transcribe_as_prefix(l)) << p;
    }
}

// The shipped rules on words whose sound is beyond doubt.
TEST(GermanRules, CoreSpellings) {
    PTRA ptra(KELVARA_DATA_DIR, "morvent");
    struct Case {
        const char* word;
        const char* expected;
    } cases[] = {
        {"Sonne", "'zO|n@|"},        {"Schule", "'Su:|l@|"},     {"Stra\xDF" "e", "'Stra:|s@|"},
        {"Masse", "'ma|s@|"},        {"Bach", "'bax|"},          {"Licht", "'lICt|"},
        {"Buch", "'bu:x|"},          {"Leute", "'lOY|t@|"},      {"H\xE4user", "'hOY|z@r|"},
        {"Brief", "'bri:f|"},        {"Zeit", "'tsaIt|"},        {"Bahn", "'ba:n|"},
        {"Rad", "'ra:t|"},           {"Zug", "'tsu:k|"},         {"K\xF6nig", "'k2:|nIC|"},
        {"Zeitung", "'tsaI|tUN|"},   {"Philosoph", "fi|lo|'zo:f|"},
        {"Quelle", "'kvE|l@|"},      {"Vogel", "'fo:|g@l|"},     {"Katze", "'ka|ts@|"},
        {"Zucker", "'tsU|k@r|"},     {"Spiel", "'Spi:l|"},       {"Stein", "'StaIn|"},
        {"Gebirge", "g@|'bIr|g@|"},  {"verstehen", "fEr|'Ste:|@n|"}, {"Nation", "na|'ts<io:n|"},
        {"Wasser", "'va|s@r|"},      {"Fuchs", "'fUks|"},        {"Wiese", "'vi:|z@|"},
    };
    for (const auto& c : cases) {
        auto t = ptra.transcribe(c.word);
        ASSERT_TRUE(t.has_value()) << c.word;
        EXPECT_EQ(PTRA::accents(PTRA::loan_accents(PTRA::syllabify(*t, true), c.word, shipped_loans())), c.expected) << c.word;
    }
}

}  // namespace

namespace {

// Through the engine's transcription product: one lexeme line per word form.
TEST(LexiconProduct, SpelledAndRuleWordsReachTheLexemeLines) {
    PrivateHome home;
    TempDir data, temp;
    ASSERT_EQ(run_command("cp -r '" KELVARA_DATA_DIR ".' '" + data.path() + "'").status, 0);
    {
        Morvent engine("78", data.path().c_str(), temp.path().c_str(), 0, 0, 1, 1);
        const std::string out = temp.file("out.txt");
        engine.Process(out.c_str(), 14, "ADAC {Accent:Kanzler} Quorxel .", 1, nullptr, nullptr, nullptr, nullptr);
        const std::string text = read_file(out);
        EXPECT_NE(text.find("?a:|de:|?a:|'tse:| NAM X LEXADAC (AbkNrzung)"), std::string::npos) << text;
        EXPECT_NE(text.find("'kvOrk|s@l| NAM X LEXQuorxel (PTRA-Transkription)"), std::string::npos) << text;
        EXPECT_EQ(text.find("Accent"), std::string::npos) << text;
    }
}

}  // namespace
