// The shipped lexicon sources: format, order, tags and symbols, and what the
// engine finds in them.
#include "byte_table.h"
#include "letters.h"
#include "phonemes.h"
#include "newtable.h"
#include "ptrax.h"
#include "test_support.h"
#include "wrdclass.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kLexiconDir = std::string(KELVARA_SOURCE_DIR) + "data/lexicon/";

struct Source {
    std::string name;
    std::vector<std::string> records;  // lines without comments and LF
};

std::vector<std::string> source_names() {
    std::vector<std::string> names;
    if (DIR* d = opendir(kLexiconDir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lex") == 0) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Source load_source(const std::string& name) {
    Source s{name, {}};
    std::string text = read_file(kLexiconDir + name);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << name << ": last line without LF";
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') s.records.push_back(line);
    return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t p; (p = s.find(sep, start)) != std::string::npos; start = p + 1)
        parts.push_back(s.substr(start, p - start));
    parts.push_back(s.substr(start));
    return parts;
}

// The record's fault, or "" when it is a valid lexicon line.
std::string record_fault(const std::string& line) {
    if (line.size() > kLexiconLineLimit) return "line too long";
    std::vector<std::string> f = split(line, '\t');
    if (f.size() != 3) return "not word TAB classes TAB transcription";
    if (f[0].empty() || f[0].size() > kLexiconWordLimit ||
        make_search_key(f[0], true, true).size() > kLexiconWordLimit)
        return "bad word length";
    if (f[0].find(' ') != std::string::npos) return "blank in the word";
    for (const std::string& tag : split(f[1], ':'))
        if (str2wcl(tag) >= WCL_COUNT) return "unknown tag " + tag;
    const std::string& t = f[2];
    if (t.empty()) return "empty transcription";
    if (std::count(t.begin(), t.end(), '\'') > 1) return "two primary stresses";
    for (const char* p = t.c_str(); *p;) {
        if (*p == '\'' || *p == ',') {
            ++p;
            continue;
        }
        const char* at = p;
        int code = scan_phoneme(p);
        if (code < 0) return std::string("unknown symbol at ") + at;
        std::string sym = phoneme_symbols[code].symbol;
        if (sym[0] == '_' || sym.find_first_of("0+") != std::string::npos)
            return "allophone symbol " + sym;
    }
    return "";
}

TEST(LexiconSources, EveryRecordIsValidSortedAndUnique) {
    std::vector<std::string> names = source_names();
    ASSERT_NE(std::find(names.begin(), names.end(), "morvent-core.lex"), names.end());
    ASSERT_NE(std::find(names.begin(), names.end(), "morvalen.lex"), names.end());
    std::set<std::string> core;
    for (const std::string& name : names) {
        Source s = load_source(name);
        std::string previous_key;
        std::set<std::string> seen;
        size_t faults = 0;
        for (const std::string& r : s.records) {
            std::string fault = record_fault(r);
            if (!fault.empty() && ++faults <= 10) ADD_FAILURE() << name << ": " << r << ": " << fault;
            std::string word = r.substr(0, r.find('\t'));
            std::string key = make_search_key(word, true, true);
            EXPECT_LE(previous_key, key) << name << ": out of order at " << word;
            previous_key = key;
            EXPECT_TRUE(seen.insert(word).second) << name << ": " << word << " twice";
            if (name == "morvent-core.lex")
                core.insert(word);
            else
                EXPECT_EQ(core.count(word), 0u) << name << ": " << word << " is already in the core";
        }
        EXPECT_EQ(faults, 0u) << name;
    }
}

// A source encoded as the engine stores it, loaded through Newtable.
class ShippedTable {
public:
    explicit ShippedTable(const std::string& source) {
        std::string text;
        for (const std::string& r : load_source(source).records) text += r + "\n";
        lexicon_substitute(text);
        dir.write("lex.sce", text);
        table = std::make_unique<Newtable>(dir.path(), "lex");
    }
    // The record of the word, as the lexicon front end finds it.
    const Newtable::TRecord* find(const std::string& word) {
        int i = table->Lexsearch(word, true);
        if (i < 0) i = table->Lexsearch(word, false);
        return i < 0 ? nullptr : &(*table)[i];
    }
    std::string classes(const std::string& word) {
        const Newtable::TRecord* r = find(word);
        return r ? wcl2str(r->WordClassCount(), r->word_classes.data()) : "<not found>";
    }
    int words() const { return table->Words(); }

private:
    TempDir dir;
    std::unique_ptr<Newtable> table;
};

TEST(CoreLexicon, ClosedClassWordsCarryTheirTags) {
    ShippedTable core("morvent-core.lex");
    const std::map<std::string, std::string> first_tag = {
        {"der", "ART"},     {"Die", "ART"},        {"eines", "ART"},   {"ich", "PPR"},
        {"Ihnen", "PPR"},   {"sich", "PPR"},       {"dieser", "PRO"},  {"unsere", "PRO"},
        {"zum", "ADD"},     {"im", "ADD"},         {"wegen", "ADD"},   {"\xFC" "ber", "ADD"},
        {"dass", "SBJ"},    {"weil", "SBJ"},       {"und", "VKN"},     {"oder", "VKN"},
        {"aber", "KNJ"},    {"deshalb", "KKN"},    {"nicht", "NEG"},   {"keine", "NEG"},
        {"heute", "TME"},   {"ist", "VES"},        {"w\xE4re", "VES"}, {"hat", "VEH"},
        {"h\xE4tten", "VEH"}, {"wird", "VEW"},     {"w\xFCrde", "VEW"}, {"kann", "VEM"},
        {"m\xF6" "chte", "VEM"}, {"ging", "VRB"},  {"zwanzig", "NUM"}, {"dreiundvierzig", "NUM"},
        {"zweihundert", "NUM"}, {"dritten", "NUM"}, {"vielleicht", "MOD"}, {"nein", "INJ"},
        {"hier", "QAV"},    {"warum", "QAV"},      {"Bis", "ADD"},     {"UND", "VKN"},
    };
    for (const auto& [word, tag] : first_tag)
        EXPECT_EQ(core.classes(word).substr(0, 3), tag) << word;
    // One line per spelling with all its classes.
    EXPECT_EQ(core.classes("sein"), "PRO:VES");
    EXPECT_EQ(core.classes("ja"), "INJ:MOD");
    // Umlauts spelled out find the same entry.
    EXPECT_EQ(core.classes("fuer"), "ADD");
    EXPECT_EQ(core.classes("Baum"), "<not found>");
}

// The word module recognises questions by these syllabified forms; the core
// must store the question words so that syllabification yields them.
TEST(CoreLexicon, QuestionWordsReachTheWordModuleInItsForms) {
    ShippedTable core("morvent-core.lex");
    const std::map<std::string, std::string> forms = {
        {"welches", "'vEl|C@s|"}, {"welche", "'vEl|C@|"},    {"wieviel", "'vi:|fi:l|"},
        {"wie", "'vi:|"},         {"wo", "'vo:|"},           {"wann", "'van|"},
        {"was", "'vas|"},         {"wem", "'ve:m|"},         {"wen", "'ve:n|"},
        {"warum", "va|'rUm|"},    {"weshalb", "vEs|'halp|"}, {"wieso", "vi|'zo:|"},
        {"wodurch", "vo|'dUrC|"}, {"womit", "vo|'mIt|"},     {"wohin", "vo|'hIn|"},
        {"woran", "vo|'ran|"},    {"worauf", "vo|'raUf|"},   {"woraus", "vo|'raUs|"},
        {"worein", "vo|'raIn|"},  {"worin", "vo|'rIn|"},     {"worum", "vo|'rUm|"},
        {"wovon", "vo|'fOn|"},    {"wozu", "vo|'tsu:|"},
    };
    for (const auto& [word, form] : forms) {
        const Newtable::TRecord* r = core.find(word);
        ASSERT_NE(r, nullptr) << word;
        std::string t = r->transcription;
        if (t.find('\'') == std::string::npos) t = "'" + t;
        EXPECT_EQ(PTRA::accents(PTRA::syllabify(t, false)), form) << word;
    }
}

TEST(CoreLexicon, SyllabifiedEntriesKeepTheirSyllables) {
    ShippedTable core("morvent-core.lex");
    const std::map<std::string, std::string> syllabified = {
        {"werden", "'ve:r|d@n|"},
        {"unsere", "'?Un|z@|R@|"},
        {"gegen\xFC" "ber", "ge:|g@n|'?y:|b@r|"},
        {"beziehungsweise", "b@|'tsi:|UNs|,vaI|z@|"},
        {"einundzwanzig", "'?aI|nUnt|,tsvan|tsIC|"},
    };
    for (const auto& [word, form] : syllabified) {
        const Newtable::TRecord* r = core.find(word);
        ASSERT_NE(r, nullptr) << word;
        EXPECT_EQ(PTRA::accents(PTRA::syllabify(r->transcription, false)), form) << word;
    }
}

// A headword line of the sources also carries inflected forms (genitive,
// plural); the generated entry must be the lemma's own pronunciation.
TEST(GeneratedLexicon, LemmasKeepTheirOwnPronunciation) {
    ShippedTable generated("morvent-wiktionary.lex");
    const std::map<std::string, std::string> lemma = {
        {"Doktor", "'dOkto:6"},  {"Bekannte", "b@'kant@"}, {"Konrad", "'kOnRa:t"},
        {"Margarete", "maRga'Re:t@"}, {"dauernd", "'daU=6nt"}, {"Server", "'s9:6v=6"},
    };
    for (const auto& [word, trans] : lemma) {
        const Newtable::TRecord* r = generated.find(word);
        ASSERT_NE(r, nullptr) << word;
        EXPECT_EQ(r->transcription, trans) << word;
    }
}

// Of a headword's readings the converter takes the standard one, one row
// per kind of variant it must pass over.
TEST(GeneratedLexicon, StandardReadingsWinOverRegionalOnes) {
    ShippedTable generated("morvent-wiktionary.lex");
    const std::map<std::string, std::string> standard = {
        {"Musik", "mu'zi:k"},          // [s] between vowels is Austrian
        {"Physik", "fy'zi:k"},
        {"pflegen", "'pfle:g=n"},       // pf, not the colloquial f
        {"Pfeffer", "'pfEf=6"},
        {"System", "zYs'te:m"},         // y as [Y], not [I]
        {"Offizier", "Ofi'tsi:6"},      // z as [ts]
        {"schwimmen", "'SvIm@n"},       // no Swiss long consonant
        {"Abend", "'a:b=nt"},           // the syllabic n where the spelling has -en
        {"Eisenbahn", "'aIz=n,ba:n"},
        {"Band", "bant"},               // most headword lines, not the English one
        {"Bug", "bu:k"},
        {"Sack", "zak"},                // as its compounds read it (Drecksack)
        {"Salat", "za'la:t"},
        {"K\xFC" "che", "'kYC@"},
        {"Stra\xDF" "e", "'StRa:s@"},
        {"Brustverkleinerung", "'bRUstfE6,klaIn@RUN"},  // short tense stressed u: the lax one
        {"Erinnerungsl\xFC" "cke", "E6'?In@RUNs,lYk@"},
        {"Hamburg", "'hambURk"},        // final g as [k], not the northern [C]
        {"Duisburg", "'dy:sbURk"},
        {"L\xFC" "beck", "'ly:bEk"},      // a short vowel before ck
        {"Strategie", "StRate'gi:"},    // [St] where a variant has it
        {"Standard", "'StandaRt"},
        {"Stalker", "'stO:k=6"},        // an English-looking word keeps [st]
    };
    for (const auto& [word, trans] : standard) {
        const Newtable::TRecord* r = generated.find(word);
        ASSERT_NE(r, nullptr) << word;
        EXPECT_EQ(r->transcription, trans) << word;
    }
    // Machine-made transcriptions (stress before the vowel, eu as [O2]) are
    // no lexicon knowledge: such words are left to the rules.
    for (const char* word : {"Baltimore", "Cerotins\xE4ure", "Cleveland"})
        EXPECT_EQ(generated.find(word), nullptr) << word;
}

TEST(SecondLexicon, IsValidAndSmall) {
    ShippedTable second("morvalen.lex");
    EXPECT_LT(second.words(), 100);
}

}  // namespace

namespace {

// The built main lexicon, all sources merged, as the engine loads it.
TEST(ShippedLexicon, ProseWordsCarryTheirClasses) {
    Newtable lexicon(KELVARA_DATA_DIR, "morvent");
    ASSERT_GT(lexicon.Words(), 50000);
    auto first_tag = [&](const std::string& word) -> std::string {
        int i = lexicon.Lexsearch(word, true);
        if (i < 0) i = lexicon.Lexsearch(word, false);
        if (i < 0) return "<not found>";
        return wcl2str(lexicon[i].word_classes[0]);
    };
    // "Der alte Mann geht am Abend mit seinem Hund durch den Wald, weil die Luft
    // dort frisch ist und er nicht schlafen kann."
    const std::vector<std::pair<std::string, std::string>> prose = {
        {"Der", "ART"},    {"Mann", "NOM"},  {"geht", "VRB"},
        {"am", "ADD"},     {"Abend", "NOM"},  {"mit", "ADD"},        {"seinem", "PRO"},
        {"Hund", "NOM"},   {"durch", "ADD"},  {"den", "ART"},        {"Wald", "NOM"},
        {"weil", "SBJ"},   {"die", "ART"},    {"Luft", "NOM"},       {"dort", "QAV"},
        {"frisch", "QPV"}, {"ist", "VES"},    {"und", "VKN"},        {"er", "PPR"},
        {"nicht", "NEG"},  {"schlafen", "VRB"}, {"kann", "VEM"},
    };
    for (const auto& [word, tag] : prose) EXPECT_EQ(first_tag(word), tag) << word;
    // A sentence-initial function word is not taken for a nominalisation
    // or a foreign name of the same spelling; nouns of their own stay.
    const std::vector<std::pair<std::string, std::string>> capitalised = {
        {"Er", "PPR"},  {"Es", "PPR"},   {"Ich", "PPR"},   {"Seine", "PRO"},
        {"Manche", "PRO"}, {"Allen", "PRO"}, {"Aber", "KNJ"}, {"Morgen", "NOM"},
        {"Weg", "NOM"}, {"Wasser", "NOM"}, {"Januar", "NOM"}, {"M\xE4rz", "NOM"},
        {"m\xF6glich", "QPV"}, {"helfen", "VRB"}, {"gilt", "VRB"}, {"meisten", "PRO"},
    };
    for (const auto& [word, tag] : capitalised) EXPECT_EQ(first_tag(word), tag) << word;
    // Adjective lemmas and open-class words of the generated part.
    EXPECT_EQ(first_tag("alt"), "QPV");
    EXPECT_EQ(first_tag("Freiheit"), "NOM");
    EXPECT_EQ(first_tag("STRASSE"), "NOM");
}

}  // namespace
