#include "compound.h"

#include "fake_lexicon.h"
#include "lexicon.h"
#include "wrdclass.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

const TFlexion& shipped_rules() {
    static const TFlexion rules(KELVARA_DATA_DIR, "morvent");
    return rules;
}

class Compound : public testing::Test {
protected:
    // The front end's use of the decomposition; false when no split is wanted.
    bool Decompose(TLexem& lexem, const DecompositionLimits& limits = DecompositionLimits()) {
        TLexemNode root(TLexem(), lexem);
        if (!transcribe_as_compound(root, shipped_rules(), lexicon.Access(), limits) ||
            root.Unwanted(lexicon.Access().Compounds()))
            return false;
        int score = 0, penalty = 0;
        lexem.Copy(root.BestDecomposition(score, penalty, lexicon.Access().Compounds()));
        return true;
    }
    // "transcription lemma", or "-" when the word is not decomposed.
    std::string Parts(const std::string& word) {
        TLexem l(word);
        if (!Decompose(l)) return "-";
        EXPECT_EQ(l.Chars(), word);
        EXPECT_EQ(l.Type(), wordform);
        return l.Transcription() + " " + l.Lemma();
    }

    FakeLexicon lexicon{
        shared_test_words(),
        {
            {"T\xFCr", {NOM}, "'ty:6"},     {"Amt", {NOM}, "'amt"},        {"Schiff", {NOM}, "'SIf"},
            {"Fahrt", {NOM}, "'fa:6t"},     {"Bahn", {NOM}, "'ba:n"},      {"Hof", {NOM}, "'ho:f"},
            {"Kinder", {NOM}, "'kInd=6"},   {"Garten", {NOM}, "'gaRt=n"},  {"es", {PPR}, "'?Es"},
            {"ich", {PPR}, "'?IC"},         {"Sen", {NOM}, "'ze:n"},       {"Essen", {NOM}, "'?Es=n"},
            {"Stoff", {NOM}, "'StOf"},      {"Flasche", {NOM}, "'flaS@"},  {"Haar", {NOM}, "'ha:6"},
            {"Aal", {NOM}, "'?a:l"},        {"Tage", {NOM}, "'ta:g@"},     {"Buchstabe", {NOM}, "'bu:x,Sta:b@"},
            {"Stab", {NOM}, "'Sta:p"},      {"Abe", {NAM}, "'?a:b@"},
        },
    };

};

TEST_F(Compound, PartsAreJoinedWithSecondaryStressOnTheLaterOnes) {
    lexicon.Add({"Fall", {NOM}, "'fal"});
    lexicon.Add({"Obst", {NOM}, "'?o:pst"});
    lexicon.Add({"loben", {VRB}, "'lo:b=n"});
    lexicon.Add({"Klette", {NOM}, "'klEt@"});
    lexicon.Add({"erweichen", {VRB}, "?E6'vaIC=n"});
    lexicon.Add({"Kaff", {NOM}, "'kaf"});
    lexicon.Add({"Fee", {NOM}, "'fe:"});
    lexicon.Add({"Lache", {NOM}, "'la:x@"});
    lexicon.Add({"lachen", {VRB}, "'lax=n"});
    lexicon.Add({"Gas", {NOM}, "'ga:s"});
    struct Case {
        const char* word;
        const char* expected;
    } cases[] = {
        {"Haust\xFCr", "'haUs,ty:6 Haus + T\xFCr"},
        {"Arbeitsamt", "'aRbaIts,?amt Arbeit + Amt"},     // linking -s-, glottal stop before the vowel
        {"gemacht", "g@'maxt Praefix + machen"},          // prefix and inflected verb
        {"Bahnhof", "'ba:n,ho:f Bahn + Hof"},
        {"Kindergarten", "'kInd=6,gaRt=n Kinder + Garten"},
        {"Schulbuch", "'Su:l,bu:x Schule + Buch"},        // dropped e of Schule
        {"Haust\xFC" "ren", "'haUs,ty:6@n Haus + T\xFCr"}, // inflected last part
        {"Schiffahrt", "'SIf,fa:6t Schiff + Fahrt"},       // the third f restored, the spelling kept
        {"Schifffahrt", "'SIf,fa:6t Schiff + Fahrt"},
        {"Kaffee", "-"},                                 // but not before a short word: no Kaff + Fee
        {"Fallobst", "'fal,?o:pst Fall + Obst"},         // no verb form after a noun: not Fall + lobst
        {"Hausgelobt", "'haUsg@,lo:pt Haus + Praefix + loben"},  // but a participle
        {"Lachgas", "'lax,ga:s lachen + Gas"},           // a head in -ch is a verb's stem before a noun's
        {"Kletterweiche", "-"},  // nor Klette + erweiche: the er after a noun is its linking -er
    };
    for (const Case& c : cases) EXPECT_EQ(Parts(c.word), c.expected) << c.word;
}

// Words that begin no compound, particles whose sound changes there, the
// prefixes that make nouns and adjectives only, and the noun that ends a
// word written as one.
class CompoundFirstParts : public Compound {
protected:
    CompoundFirstParts() {
        lexicon = FakeLexicon{
            {"war", {VES}, "'va:6"},      {"du", {PPR}, "'du:"},         {"im", {ADD}, "'?Im"},
            {"Lampe", {NOM}, "'lamp@"},   {"Ort", {NOM}, "'?ORt"},       {"Puls", {NOM}, "'pUls"},
            {"pro", {ADD}, "'pRo:"},      {"aktiv", {QPV}, "?ak'ti:f"},  {"so", {QAV}, "'zo:"},
            {"eben", {QAV}, "'?e:b=n"},   {"her", {QAV}, "'he:6"},       {"ankommen", {VRB}, "'?an,kOm=n"},
            {"kommen", {VRB}, "'kOm=n"},  {"vor", {ADD}, "'fo:6"},       {"ziehen", {VRB}, "'tsi:@n"},
            {"in", {ADD}, "'?In"},        {"nie", {NEG}, "'ni:"},        {"samt", {ADD}, "'zamt"},
            {"zu", {ADD}, "'tsu:"},       {"gleich", {QAV}, "'glaIC"},   {"Gunsten", {NOM}, "'gUnst=n"},
            {"stellen", {VRB}, "'StEl=n"},  {"aus", {ADD}, "'?aUs"},      {"sehen", {VRB}, "'ze:@n"},
            {"Kali", {NOM}, "'ka:li"},    {"Grad", {NOM}, "'gRa:t"},     {"gestellt", {VRB}, "g@'StElt"},
            {"ab", {ADD}, "'?ap"},        {"weg", {QAV}, "'vEk"},        {"Weg", {NOM}, "'ve:k"},
            {"sein", {VES}, "'zaIn"},     {"ein", {ART}, "'?aIn"},       {"Gang", {NOM}, "'gaN"},
        };
    }
};

TEST_F(CompoundFirstParts, FunctionWordsBeginNoCompound) {
    struct Case {
        const char* word;
        const char* expected;
    } cases[] = {
        {"Warlampe", "-"},                           // a form of sein
        {"Duort", "-"},                              // a personal pronoun
        {"Impuls", "-"},                             // im, am
        {"Lampenort", "'lamp@n,?ORt Lampe + Ort"},   // inside a compound they are no part either
        {"Kaliningrad", "-"},                        // in begins a compound, but no later part
        {"Inort", "'?In,?ORt in + Ort"},
        {"Ortseingang", "'?ORts,?aIn,gaN Ort + ein + Gang"},  // sein begins no later part either
        {"proaktiv", "pRo?ak'ti:f pro + aktiv"},     // pro-, so- short and unstressed
        {"soeben", "zo'?e:b=n so + eben"},
        {"herankommen", "hE6'?an,kOm=n her + ankommen"},  // her- before a particle: short e
        {"hervorziehen", "hE6'fo:6,tsi:@n her + vor + ziehen"},
        {"herkommen", "'he:6,kOm=n her + kommen"},   // before a verb: long
        {"voraussehen", "fo6'?aUs,ze:@n vor + aus + sehen"},  // so is vor- before a particle
        {"vorkommen", "'fo:6,kOm=n vor + kommen"},
        {"bein", "-"},                               // a prefix before a short function word
        {"genie", "-"},
        {"gesamt", "g@'zamt Praefix + samt"},        // a longer one may be a stem
        {"zugleich", "tsu'glaIC zu + gleich"},       // the zu- words stressed after it: short and unstressed
        {"zugunsten", "tsu'gUnst=n zu + Gunsten"},
        {"zustellen", "'tsu:,StEl=n zu + stellen"},  // other zu- keeps its stress and length
        {"Unort", "'?Un,?ORt Praefix + Ort"},        // un-, ur- keep the stress
        {"urlampe", "'?u:6,lamp@ Praefix + Lampe"},
        {"unstellen", "-"},                          // no infinitive after them
        {"ungestellt", "'?Ung@,StElt Praefix + gestellt"},  // but a participle
        {"Abweg", "'?ap,ve:k ab + Weg"},             // a noun ends in the noun of its last letters
        {"Lampenweg", "'lamp@n,ve:k Lampe + Weg"},
        {"abweg", "'?ap,vEk ab + weg"},              // a word not written as a noun keeps the adverb
    };
    for (const Case& c : cases) EXPECT_EQ(Parts(c.word), c.expected) << c.word;
}

// The linking s after -heit, -ung, -ion ... belongs to the head, and a
// conjunction takes no linking element.
TEST_F(Compound, LinkingElementsBelongToNounsOnly) {
    lexicon.Add({"Gewohnheit", {NOM}, "g@'vo:nhaIt"});
    lexicon.Add({"Stier", {NOM}, "'Sti:6"});
    lexicon.Add({"Tier", {NOM}, "'ti:6"});
    lexicon.Add({"jung", {QPV}, "'jUN"});
    lexicon.Add({"ob", {SBJ}, "'?Op"});
    lexicon.Add({"Haus", {NOM}, "'haUs"});
    lexicon.Add({"Pa", {NOM}, "'pa:"});
    lexicon.Add({"Busen", {NOM}, "'bu:z=n"});
    lexicon.Add({"Reise", {NOM}, "'RaIz@"});
    lexicon.Add({"Kate", {NOM}, "'ka:t@"});
    lexicon.Add({"Aster", {NOM}, "'?ast=6"});
    lexicon.Add({"Ende", {NOM}, "'?End@"});
    lexicon.Add({"Kante", {NOM}, "'kant@"});
    lexicon.Add({"Hering", {NOM}, "'he:RIN"});
    lexicon.Add({"sahnen", {VRB}, "'za:n=n"});
    lexicon.Add({"\xE4hnlich", {QPV}, "'?E:nlIC"});
    const struct {
        const char* word;
        const char* expected;
    } cases[] = {
        {"Gewohnheitstier", "g@'vo:nhaIts,ti:6 Gewohnheit + Tier"},  // not Gewohnheit + Stier
        {"Jungstier", "'jUN,Sti:6 jung + Stier"},                    // an adjective in -ung has no linking s
        {"Oberhaus", "-"},                                           // no ob + er + Haus
        {"Panhaus", "-"},                                            // pa begins no part, nor its head form Pan-
        {"Busreise", "-"},                                           // a stem of three is no head form of Busen
        {"Kataster", "-"},                                           // nor of Kate
        {"Endkante", "'?Ent,kant@ Ende + Kante"},                    // but of Ende
        {"herings\xE4hnlich", "'he:RINs,?E:nlIC Hering + \xE4hnlich"},   // no s + a word the rules make
    };
    for (const auto& c : cases) EXPECT_EQ(Parts(c.word), c.expected) << c.word;
}

// A word spelled as a loan is not cut into short native words; a native
// head of three letters as written still begins one.
TEST_F(Compound, LoansAreNotCutIntoShortWords) {
    lexicon.Add({"pesen", {VRB}, "'pe:z=n"});
    lexicon.Add({"Eta", {NOM}, "'?e:ta"});
    lexicon.Add({"Bon", {NOM}, "'bO~"});
    lexicon.Add({"Go", {NOM}, "'go:"});
    lexicon.Add({"S\xFC" "d", {NOM}, "'zy:t"});
    lexicon.Add({"Afrika", {NAM}, "'?a:fRika"});
    lexicon.Add({"Motor", {NOM}, "'mo:to:6"});
    lexicon.Add({"\xD6l", {NOM}, "'?2:l"});
    const struct {
        const char* word;
        const char* expected;
    } cases[] = {
        {"Peseta", "-"},                                    // no Pes- of pesen in a loan's spelling
        {"Bongo", "-"},                                     // nor a part of two letters
        {"S\xFC" "dafrika", "'zy:t,?a:fRika S\xFC" "d + Afrika"},  // a head of three letters as written
        {"Motor\xF6l", "'mo:to:6,?2:l Motor + \xD6l"},       // a native spelling takes short parts
    };
    for (const auto& c : cases) EXPECT_EQ(Parts(c.word), c.expected) << c.word;
}

TEST_F(Compound, WordsWithoutAnAcceptableSplit) {
    lexicon.Add({"Gen", {NOM}, "'ge:n"});  // a rest that is an ending more often than a word
    lexicon.Add({"Strass", {NOM}, "'StRas"});  // no head written with \xDF of a word with ss
    for (const char* word : {"Haus", "Hausx", "Haust", "Hauskx", "ZZZZZZ", "Hausich", "Hauses", "Esbahn", "Hausgen",
                             "Stra\xDF" "enhaus"})
        EXPECT_EQ(Parts(word), "-") << word;
    // "er" is never looked up as a head, only taken as the prefix.
    lexicon.Add({"er", {PPR}, "'?e:6"});
    EXPECT_EQ(Parts("erbahn"), "?E6'ba:n Praefix + Bahn");
}

TEST_F(Compound, BeBeforeAnotherPrefixIsRefused) {
    lexicon.Add({"be", {NOM}, "be:"});
    // be + ge + macht: the split after "be" leads only to a prefix.
    TLexem l("begemacht");
    TLexemNode root(TLexem(), l);
    ASSERT_TRUE(transcribe_as_compound(root, shipped_rules(), lexicon.Access()));
    EXPECT_TRUE(root.Unwanted(lexicon.Access().Compounds()));
}

TEST_F(Compound, ScoringPicksAmongSplits) {
    // Ab + baab and Abba + ab have parts of the same lengths (2+4, 4+2):
    // of equal values the earlier child, the shorter first head, wins.
    lexicon.Add({"Ab", {NOM}, "'?ap"});
    lexicon.Add({"Abba", {NOM}, "'?aba"});
    lexicon.Add({"Baab", {NOM}, "'ba:p"});
    EXPECT_EQ(Parts("Abbaab"), "'?ap,ba:p Ab + Baab");
    // A head with -er as written beats the same head before an er- word.
    lexicon.Add({"weit", {QPV}, "'vaIt"});
    lexicon.Add({"weiter", {QAV}, "'vaIt=6"});
    lexicon.Add({"reichen", {VRB}, "'RaIC=n"});
    lexicon.Add({"erreichen", {VRB}, "?E6'RaIC=n"});
    EXPECT_EQ(Parts("weiterreichen"), "'vaIt=6,RaIC=n weiter + reichen");
    // A head in -er that a word in -ern begins is that word's, not a
    // linking -er.
    lexicon.Add({"Ost", {NOM}, "'?Ost"});
    lexicon.Add({"Ostern", {NOM}, "'?o:st=6n"});
    lexicon.Add({"Fest", {NOM}, "'fEst"});
    EXPECT_EQ(Parts("Osterfest"), "'?o:st=6,fEst Ostern + Fest");

    // A head form costs more than a word also where it is as long as its
    // lemma: Sach + Stand beats Sachs + Tand.
    lexicon.Add({"Sache", {NOM}, "'zax@"});
    lexicon.Add({"Stand", {NOM}, "'Stant"});
    lexicon.Add({"Tand", {NOM}, "'tant"});
    EXPECT_EQ(Parts("Sachstand"), "'zax,Stant Sache + Stand");

    // Longer parts win: Bahnhof + Garten against Bahn + Hofgarten? The
    // squares favour the split into fewer, longer parts.
    lexicon.Add({"Hofgarten", {NOM}, "'ho:f,gaRt=n"});
    EXPECT_EQ(Parts("Bahnhofgarten"), "'ba:n,ho:f,gaRt=n Bahn + Hofgarten");
}

TEST_F(Compound, ScoresAndPenaltiesOfTheTree) {
    struct Case {
        const char* word;
        int score;
        int penalty;
    } cases[] = {
        // Leaf ge + stab: 2*2 + 4*4, penalty 1 (prefix) + 2; the root adds
        // its own 2 and the square of its empty lemma.
        {"gestab", 20, 2 + 3},
        // Inner node ge over the leaf Bahn + hof (16 + 9, penalty 2 + 2):
        // it adds the square of its lemma "Praefix", 49, not of its letters.
        {"gebahnhof", 25 + 49, 2 + 1 + 4},
    };
    for (const Case& c : cases) {
        TLexemNode root(TLexem(), TLexem(c.word));
        ASSERT_TRUE(transcribe_as_compound(root, shipped_rules(), lexicon.Access())) << c.word;
        ASSERT_FALSE(root.Unwanted(lexicon.Access().Compounds()));
        int score = 0, penalty = 0;
        root.BestDecomposition(score, penalty, lexicon.Access().Compounds());
        EXPECT_EQ(score, c.score) << c.word;
        EXPECT_EQ(penalty, c.penalty) << c.word;
    }

    // A part that begins or ends with three equal letters costs 5 more.
    TLexem head("Haus"), rest("aaal");
    lexicon.Literally(head, WCL_ANY);
    rest.SetTranscription("'?a:l");
    TLexemNode leaf(head, rest);
    int score = 0, penalty = 0;
    TLexem joined = leaf.BestDecomposition(score, penalty, lexicon.Access().Compounds());
    EXPECT_EQ(score, 16 + 16);
    EXPECT_EQ(penalty, 2 + 2 + 5);
    EXPECT_EQ(joined.Transcription(), "'haUs,?a:l");
}

TEST_F(Compound, TripleLetters) {
    struct Case {
        const char* text;
        bool triple;
    } cases[] = {{"", false}, {"aa", false}, {"aaa", true}, {"fffa", true}, {"Stoff", false},
                 {"Stofff", true}, {"afffa", false}};
    for (const Case& c : cases) EXPECT_EQ(has_triple_letter(c.text), c.triple) << c.text;
}

TEST_F(Compound, LongTokensFinishInBoundedTime) {
    auto start = std::chrono::steady_clock::now();
    std::string thousand(1000, 'a');
    for (size_t i = 0; i < thousand.size(); i += 4) thousand.replace(i, 4, "Haus");
    EXPECT_EQ(Parts(thousand), "-");
    // Under the letter limit, a word with very many splits runs out of work
    // instead of building an exponential tree.
    // (Not in a, whose short parts a loan's spelling would refuse.)
    lexicon.Add({"ee", {NOM}, "'?e:"});
    lexicon.Add({"eee", {NOM}, "'?e:e:"});
    std::string many(90, 'e');
    DecompositionLimits limits;
    TLexem l(many);
    EXPECT_FALSE(Decompose(l, limits));
    EXPECT_LE(lexicon.lookups, 20 * limits.max_attempts);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 60.0);
    // With room enough the same kind of word is decomposed.
    EXPECT_EQ(Parts("HaushaarHaus"), "'haUs,ha:6,haUs Haus + Haar + Haus");
}

TEST_F(Compound, NodesOwnTheirChildren) {
    TLexemNode root(TLexem(), TLexem("Bahnhof"));
    TLexemNode& child = root.AddChild(std::make_unique<TLexemNode>(TLexem("Bahn"), TLexem("hof")));
    EXPECT_EQ(root.NumChildren(), 1u);
    EXPECT_FALSE(root.IsLeaf());
    EXPECT_EQ(child.Penalty(), 3);  // letters and (empty) lemma differ
    std::unique_ptr<TLexemNode> taken = root.RemoveChild(&child);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(root.IsLeaf());
    EXPECT_FALSE(root.RemoveChild(taken.get()));
    TLexem prefix("ge");
    FakeLexicon::Prefix(prefix);
    EXPECT_EQ(TLexemNode(prefix, TLexem("macht")).Penalty(), 1);
    TLexem head("Haus");
    lexicon.Literally(head, WCL_ANY);
    EXPECT_EQ(TLexemNode(head, TLexem("t\xFCr")).Penalty(), 2);
    TLexem same_case("haus");  // a word as it stands, written in lower case
    lexicon.Literally(same_case, WCL_ANY);
    EXPECT_EQ(TLexemNode(same_case, TLexem("t\xFCr")).Penalty(), 2);
    TLexem form("Sachs");  // a head form as long as its lemma
    form.SetLemma("Sache");
    EXPECT_EQ(TLexemNode(form, TLexem("tand")).Penalty(), 3);
}

}  // namespace

namespace {

// The shipped lexicon and rules through the front end: inflected forms of
// its lemmas and compounds of its entries.
TEST(ShippedData, InflectedFormsAndCompoundsReadCorrectly) {
    TLexicon lexicon(KELVARA_DATA_DIR);
    struct Case {
        const char* word;
        const char* transcription;
        const char* lemma;
    } cases[] = {
        {"Frauen", "'fRaU|@n|", "Frau"},
        {"H\xE4user", "'hOY|z@r|", "Haus"},
        {"B\xFC" "cher", "'by:|C@r|", "Buch"},
        {"neuen", "'nOY|@n|", "neu"},
        {"gearbeitet", "g@|'?aR|baI|t@t|", "Praefix + arbeiten"},
        {"Schiffahrt", "'SIf|,fa:rt|", "Schiff + Fahrt"},
        // Nouns of a verb's stem and the feminine of a noun in -e.
        {"Beschreiber", "b@|'SRaI|b@r|", "beschreiben"},
        {"Verkochung", "fEr|'kO|xUN|", "Praefix + kochen"},
        {"Hasin", "'ha:|zIn|", "Hase"},
        {"kochbar", "'kOx|ba:r|", "kochen"},
        {"schreiblich", "'SRaI|plIC|", "schreiben"},  // -lich of a verb, the b devoiced
        {"schreibsam", "'SRaIp|za:m|", "schreiben"},   // -sam and -nis of a verb
        {"Verkochnis", "fEr|'kOx|nIs|", "Praefix + kochen"},
        {"Reibling", "'RaI|plIN|", "reiben"},          // -ling of a verb
        {"Verwechselung", "fEr|'vEk|s@|lUN|", "verwechseln"},  // -ung of a verb in -eln, its e kept
        {"Heiserkeit", "'haI|z@r|kaIt|", "heiser"},
        {"Bockigkeit", "'bO|kIk|kaIt|", "bockig"},
        {"Kn\xF6pfchen", "'kn9pf|C@n|", "Knopf"},
        {"Gr\xFC" "bler", "'gRy:|bl@r|", "gr\xFC" "beln"},
        {"Zerkleinerer", "tsEr|'klaI|n@|R@r|", "zerkleinern"},
        {"hausig", "'haU|zIC|", "Haus"},  // the s voiced again before a vowel
        {"flussig", "'flU|sIC|", "Fluss"},
        {"hauslos", "'haUs|lo:s|", "Haus"},
        {"Hausheit", "'haUs|haIt|", "Haus"},       // -heit, -tum of a noun
        {"Essigtum", "'?E|sIk|tu:m|", "Essig"},    // the g of -ig a plosive before t
        {"Kocherei", "'kO|x@|RaI|", "Kocher"},       // -ei of a noun in -er
        {"cellistisch", "tSE|'lIs|tIS|", "Cellist"},  // -isch of the stressed -ist
        {"hauslistisch", "haUs|'lIs|tIS|", "PTRA-Transkription"},  // that -isch is the whole word's, no last part
        // un-, ur- before a word the lexicon knows
        {"unkaputt", "'?Un|ka|,pUt|", "Praefix + kaputt"},
        {"Urschleim", "'?u:r|,SlaIm|", "Praefix + Schleim"},
    };
    for (const Case& c : cases) {
        TLexem l(c.word);
        lexicon.transcribe(l, 1);
        EXPECT_EQ(l.Chars(), c.word);
        EXPECT_EQ(l.Transcription(), c.transcription) << c.word;
        EXPECT_EQ(l.Lemma(), c.lemma) << c.word;
    }
}

// Frequent word forms of running prose (aphorisms, jokes, anecdotes): each
// reads with its standard pronunciation and the class of its use, whether it
// comes from the lexicon, through an inflection rule or as a split.
TEST(ShippedData, FrequentProseWordsReadCorrectly) {
    TLexicon lexicon(KELVARA_DATA_DIR);
    struct Case {
        const char* word;
        const char* transcription;
        const char* tag;    // first class
        const char* lemma;
    } cases[] = {
        // verb form and noun of the same spelling
        {"macht", "'maxt|", "VRB", "macht"},
        {"Macht", "'maxt|", "NOM", "Macht"},
        // weak verb endings after g, b and voiced s devoice the stem
        {"sagt", "'za:kt|", "VRB", "sagen"},
        {"sagst", "'za:kst|", "VRB", "sagen"},
        {"lebte", "'le:p|t@|", "VRB", "leben"},
        {"reiste", "'RaIs|t@|", "VRB", "reisen"},
        {"gesagt", "g@|'za:kt|", "VRB", "Praefix + sagen"},
        // participles and adjective forms the decomposition split wrongly
        {"gemacht", "g@|'maxt|", "QPN", "gemacht"},
        {"erfunden", "?Er|'fUn|d@n|", "QPN", "erfunden"},
        {"gewissem", "g@|'vI|s@m|", "QAN", "gewissem"},
        {"\xC4lteste", "'?El|t@s|t@|", "NOM", "\xC4lteste"},
        {"\xE4lter", "'?El|t@r|", "QPV", "\xE4lter"},
        {"letzten", "'lEts|t@n|", "QAN", "letzten"},
        // forms the inflection rules took for another lemma
        {"Dinge", "'dI|N@|", "NOM", "Dinge"},
        {"h\xF6rt", "'h2:rt|", "VRB", "h\xF6rt"},
        {"w\xE4" "chst", "'vEkst|", "VRB", "w\xE4" "chst"},
        {"m\xFCsse", "'mY|s@|", "VEM", "m\xFCsse"},
        // function-word variants and everyday words the rules had guessed
        {"unsre", "'?Un|zR@|", "PRO", "unsre"},
        {"drauf", "'dRaUf|", "QAV", "drauf"},
        {"derselben", "de:r|'zEl|b@n|", "PRO", "derselben"},
        {"Seite", "'zaI|t@|", "NOM", "Seite"},
        {"Nietzsche", "'ni:|tS@|", "NAM", "Nietzsche"},
    };
    for (const Case& c : cases) {
        TLexem l(c.word);
        lexicon.transcribe(l, 1);
        EXPECT_EQ(l.Transcription(), c.transcription) << c.word;
        ASSERT_GT(l.WordClassCount(), 0) << c.word;
        EXPECT_EQ(wcl2str(l.WordClasses()[0]), c.tag) << c.word;
        EXPECT_EQ(l.Lemma(), c.lemma) << c.word;
    }
}

}  // namespace
