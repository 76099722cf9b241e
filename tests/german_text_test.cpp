// Ordinary German text through the engine's transcription product: the words
// a reader of the text expects, with their classes and strategies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "morvent.h"
#include "test_support.h"

namespace {

// A product of the engine on the text itself (products 13 and 14 take the
// text as input): 14 the lexeme lines, 13 the word module's text.
std::string product_text(const std::string& text, int product) {
    PrivateHome home;
    TempDir temp;
    std::string result;
    {
        Morvent engine("81", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 1);
        const std::string out = temp.file("out.txt");
        engine.Process(out.c_str(), product, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
        result = read_file(out);
    }
    return result;
}

std::string lexeme_lines(const std::string& text) { return product_text(text, 14); }
std::string word_module_text(const std::string& text) { return product_text(text, 13); }

// A sentence as written and as a German reader says it: both must reach the
// word module alike.
struct Reading {
    const char* written;
    const char* spoken;
};

void expect_read_as(const Reading* begin, const Reading* end) {
    for (const Reading* r = begin; r != end; ++r) {
        const std::string got = word_module_text(r->written);
        EXPECT_FALSE(got.empty()) << r->written;
        EXPECT_EQ(got, word_module_text(r->spoken)) << r->written;
    }
}

TEST(GermanText, NumbersBeforeASentenceEndAreCardinalsAndYearsAreYears) {
    const Reading cases[] = {
        // Sentence-final numbers: cardinals, also before a new sentence.
        {"Im Jahr 2024.", "Im Jahr zweitausendvierundzwanzig."},
        {"Kapitel 4 bis 6.", "Kapitel vier bis sechs."},
        {"Die Hausnr. 7.", "Die Hausnummer sieben."},
        {"Ich habe 3. Dann ging ich.", "Ich habe drei. Dann ging ich."},
        // Words that take a cardinal, before a capitalised word too.
        {"Siehe Seite 5. Dann weiter.", "Siehe Seite f\xFCnf. Dann weiter."},
        {"Er wohnt in Zimmer 12.", "Er wohnt in Zimmer zw\xF6lf."},
        {"Der Zug f\xE4hrt von Gleis 3.", "Der Zug f\xE4hrt von Gleis drei."},
        // Ordinals where they belong.
        {"Es war am 3. Oktober.", "Es war am dritten Oktober."},
        {"Der 2. Platz ging an sie.", "Der zweite Platz ging an sie."},
        {"Er kam zum 5. Mal.", "Er kam zum f\xFCnften Mal."},
        {"Heute ist der 3.", "Heute ist der dritte"},
        {"vom 3. bis 5. Mai", "vom dritten bis f\xFCnften Mai"},
        // Years.
        {"Im Jahr 1999 kam er.", "Im Jahr neunzehnhundertneunundneunzig kam er."},
        {"Seit 1989 ist das so.", "Seit neunzehnhundertneunundachtzig ist das so."},
        {"Von 1950 bis 1960 und um 1900.",
         "Von neunzehnhundertf\xFCnfzig bis neunzehnhundertsechzig und um neunzehnhundert."},
        {"am 3. Oktober 1990", "am dritten Oktober neunzehnhundertneunzig"},
        {"Es waren 1999 Leute.", "Es waren eintausendneunhundertneunundneunzig Leute."},
    };
    expect_read_as(std::begin(cases), std::end(cases));
}

// Every abbreviation of the preprocessor's list made of parts ("z.B.",
// "i.d.R.") reads the same written with blanks between its parts, as the
// dictionary spells it, and no part ends the sentence.
TEST(GermanText, AbbreviationsInPartsReadAlikeWithAndWithoutBlanks) {
    std::vector<std::string> keys;
    std::istringstream list(read_file(KELVARA_DATA_DIR "morvent.ppa"));
    std::string line;
    while (std::getline(list, line)) {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        const std::string key = line.substr(0, tab);
        if (std::count(key.begin(), key.end(), '.') >= 2 && key.find('-') == std::string::npos) keys.push_back(key);
    }
    ASSERT_GE(keys.size(), 20u);
    for (const std::string& key : keys) {
        std::string spaced;
        for (char c : key) spaced += c == '.' ? std::string(". ") : std::string(1, c);
        const std::string joined = word_module_text("Es ist " + key + " so und Punkt.");
        EXPECT_EQ(word_module_text("Es ist " + spaced + "so und Punkt."), joined) << spaced;
        // One sentence: the text ends with the only full stop.
        EXPECT_EQ(joined.find("Punkt##"), joined.rfind("Punkt##")) << key << "\n" << joined;
    }
}

TEST(GermanText, NumbersAreReadForWhatTheyCount) {
    const Reading cases[] = {
        // Scores and ratios.
        {"Das Spiel endete 3:1.", "Das Spiel endete drei zu eins."},
        {"Um 10:12 Uhr kam er.", "Um zehn Uhr zw\xF6lf kam er."},
        // A unit after a number is plural.
        {"Es dauert 20 Min. und mehr.", "Es dauert zwanzig Minuten und mehr."},
        // Years without a cue word, seasons and decades.
        {"Goethe wurde 1749 in Frankfurt geboren.", "Goethe wurde siebzehnhundertneunundvierzig in Frankfurt geboren."},
        {"Das geschah 1989.", "Das geschah neunzehnhundertneunundachtzig."},
        {"Es kamen 1500 Leute.", "Es kamen eintausendf\xFCnfhundert Leute."},
        {"Die Saison 2023/24 lief gut.", "Die Saison zweitausenddreiundzwanzig vierundzwanzig lief gut."},
        {"In den 1990er Jahren.", "In den neunzehnhundertneunziger Jahren."},
        {"Die 80er-Jahre und die 70ern.", "Die achtziger Jahre und die siebzigern."},
        // ISO dates, the number sign, digits of a phone number, names.
        {"Es ist am 2023-05-01.", "Es ist am ersten Mai zweitausenddreiundzwanzig."},
        {"Fehler #42 ist behoben.", "Fehler Nummer zweiundvierzig ist behoben."},
        {"Ruf 030 123 456 an.", "Ruf null drei null eins zwei drei vier f\xFCnf sechs an."},
        {"Die Seite beispiel.de ist neu.", "Die Seite beispiel Punkt de ist neu."},
        {"Sie ist in UTF-8.", "Sie ist in UTF acht."},
    };
    expect_read_as(std::begin(cases), std::end(cases));
}

// "1" before a noun or a unit is the indefinite article, by the noun's
// gender and the case its neighbour gives; a unit after it is singular.
TEST(GermanText, OneBeforeANounIsTheArticle) {
    const Reading cases[] = {
        {"Ich habe 1 Hund.", "Ich habe einen Hund."},        // masculine, a verb's object
        {"Da bellt 1 Hund.", "Da bellt ein Hund."},          // the subject
        {"Er kam mit 1 Hund.", "Er kam mit einem Hund."},    // after a dative preposition
        {"Er kam mit 1 Katze.", "Er kam mit einer Katze."},
        {"Wir warten noch 1 Woche.", "Wir warten noch eine Woche."},  // feminine by its -e
        {"Es gibt nur 1 Problem.", "Es gibt nur ein Problem."},        // neuter
        {"Sie hat 1 Hausnummer.", "Sie hat eine Hausnummer."},         // a compound by its last noun
        {"Die Pause dauert 1 Std. und mehr.", "Die Pause dauert eine Stunde und mehr."},  // a unit, singular
        {"Es dauert 1 sek lang.", "Es dauert eine Sekunde lang."},
        {"Das Paket wiegt 1 kg.", "Das Paket wiegt ein Kilogramm."},
        {"Wir kommen um 1 Uhr.", "Wir kommen um ein Uhr."},
        {"Da stand 1 Xylomat.", "Da stand ein Xylomat."},  // a gender no list tells
        {"Siehe Seite 1 Absatz 2.", "Siehe Seite eins Absatz zwei."},  // a cardinal after its noun
        {"Der Wert ist 1 und mehr.", "Der Wert ist eins und mehr."},
    };
    expect_read_as(std::begin(cases), std::end(cases));
}

TEST(GermanText, RomanNumeralsAfterNamesAreOrdinalsWithTheirCase) {
    const Reading cases[] = {
        {"Ludwig XIV. baute es.", "Ludwig der Vierzehnte baute es."},
        {"Unter Ludwig XIV. wuchs es.", "Unter Ludwig dem Vierzehnten wuchs es."},
        {"Er k\xE4mpfte gegen Heinrich VIII. und verlor.", "Er k\xE4mpfte gegen Heinrich den Achten und verlor."},
        {"Die Zeit Karls V. war lang.", "Die Zeit Karls des F\xFCnften war lang."},
        {"Elisabeth II. war K\xF6nigin.", "Elisabeth die Zweite war K\xF6nigin."},
        {"Lies Kapitel IV und Teil II.", "Lies Kapitel vier und Teil zwei."},
        // Not numerals: a letter after a word, or no dot.
        {"Es fehlt Vitamin C.", "Es fehlt Vitamin C."},
    };
    expect_read_as(std::begin(cases), std::end(cases));
}

// Listed acronyms are said as words, others spelled; parentheses make a
// pause as commas do.
TEST(GermanText, AcronymsAsWordsAndParenthesesAsPauses) {
    const Reading cases[] = {
        {"Die NATO tagt.", "Die {Transcription:'na:|to|} Nato tagt."},
        {"Das FIFO-Prinzip gilt.", "Das {Transcription:'fi:|fo|} Fifo Prinzip gilt."},
        {"Der ADAC hilft.", "Der ADAC hilft."},
        {"Die Feier (ab 19 Uhr) ist frei.", "Die Feier, ab neunzehn Uhr, ist frei."},
        {"Werte sind 0 (aus) oder 1 (an).", "Werte sind null, aus, oder eins, an."},
        {"Siehe dpkg(1) dazu.", "Siehe dpkg eins dazu."},
    };
    expect_read_as(std::begin(cases), std::end(cases));
    // Spelled: every letter its own syllable.
    const std::string adac = word_module_text("Der ADAC hilft.");
    EXPECT_NE(adac.find("#?a:"), std::string::npos) << adac;
}

TEST(GermanText, SymbolsUnitsAndDecomposedLettersAreSpoken) {
    const Reading cases[] = {
        {"Es hat -5 \xB0" "C.", "Es hat minus f\xFCnf Grad Celsius."},
        {"Nach \xA7 12 gilt das.", "Nach Paragraf zw\xF6lf gilt das."},
        {"Die Wohnung hat 80 m\xB2 und 200 m\xB3.", "Die Wohnung hat achtzig Quadratmeter und zweihundert Kubikmeter."},
        {"Er fuhr 50 km/h.", "Er fuhr f\xFCnfzig Kilometer pro Stunde."},
        {"Nimm 1/2 Liter und 3/4 Pfund.", "Nimm ein halb Liter und drei Viertel Pfund."},
        {"Es sind 5 \xB5m.", "Es sind f\xFCnf Mikrometer."},
        {"Es dauerte 5 min.", "Es dauerte f\xFCnf Minuten."},
        {"Er lief 10,5 s und 3 h.", "Er lief zehn Komma f\xFCnf Sekunden und drei Stunden."},
        // UTF-8 text, composed or decomposed, and the minus sign.
        {"Herr Mu\xCC\x88ller trinkt Cafe\xCC\x81.", "Herr M\xFCller trinkt Caf\xE9."},
        {"Es hat \xE2\x88\x92" "3 Grad.", "Es hat minus drei Grad."},
    };
    expect_read_as(std::begin(cases), std::end(cases));
}

// The words of a word-module text, each as "CLASS syl|syl|" ("VRB kOs|t@t|").
std::vector<std::string> spoken_words(const std::string& module_text) {
    std::vector<std::string> words;
    std::string word_class;
    size_t pos = 0;
    while (pos < module_text.size()) {
        size_t end = module_text.find('\n', pos);
        if (end == std::string::npos) end = module_text.size();
        const std::string line = module_text.substr(pos, end - pos);
        pos = end + 1;
        if (line.compare(0, 11, "{WordClass:") == 0) {
            word_class = line.substr(11, line.size() - 12);
            continue;
        }
        const size_t bracket = line.find('[');
        if (line.empty() || line[0] == '*' || line.compare(0, 2, "##") == 0 || bracket == std::string::npos) continue;
        const std::string syllable = line.substr(line[0] == '#' ? 1 : 0, bracket - (line[0] == '#' ? 1 : 0)) + "|";
        if (line[0] == '#' || words.empty())
            words.push_back(word_class + " " + syllable);
        else
            words.back() += syllable;
    }
    return words;
}

// Word forms that the lexicon lacks, read through the right lemma: present
// forms of verbs in -ten, voiceless ss, names that end like function words,
// participles in -end and adjectives in -isch.
TEST(GermanText, WordFormsTakeTheirOwnLemma) {
    const struct {
        const char* sentence;
        std::vector<std::string> words;
    } cases[] = {
        {"Das kostet viel.", {"VRB kOs|t@t|"}},
        {"Du kostest es.", {"VRB kOs|t@st|"}},
        {"Es rostet und fastet.", {"VRB ROs|t@t|", "VRB fas|t@t|"}},
        {"Sie lebte und sagte es.", {"VRB le:p|t@|", "VRB za:k|t@|"}},
        {"Die grosse und die nasse Welle.", {"QAN gRo:|s@|", "QAN na|s@|"}},
        {"Herr Norman und Frau Sagan kamen.", {"NAM nOR|ma:n|", "NAM za|ga:n|"}},
        {"Die wellende See.", {"NAM vE|l@n|d@|"}},
        {"Ein h\xFCndisch Wesen.", {"NAM hYn|dIS|"}},
        {"Es ist hierin.", {"ADD hi:R|?In|"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> words = spoken_words(word_module_text(c.sentence));
        std::string all;
        for (const std::string& w : words) all += w + "  ";
        for (const std::string& expected : c.words)
            EXPECT_NE(std::find(words.begin(), words.end(), expected), words.end())
                << c.sentence << ": " << expected << " not in " << all;
    }
}

TEST(GermanText, EverydayParagraphReadsAsASpeakerSaysIt) {
    const std::string lines = lexeme_lines(read_file(KELVARA_FIXTURE_DIR "alltag.txt"));
    // Each entry is a piece of the product that must be present.
    const std::vector<std::string> expected = {
        // Times of day: the hour, "Uhr" once, the minutes.
        "LEXsieben (sieben)",
        "'?u:r| NOM X LEXUhr (Uhr) []\n'fYn|fUnt|,fIr|tsIC| NUM",
        "LEXzwanzig (zwanzig) []\n'?u:r| NOM X LEXUhr (Uhr) []\n'?Unt|",
        // Months and frequent words come from the lexicon with their classes.
        "'mERts| NOM X LEXM\xE4rz (M\xE4rz) []",
        "'ja|nu|a:r| NOM X LEXJanuar (Januar) []",
        "'va|s@r| NOM X LEXWasser (Wasser) []",
        "'gIlt| VRB X LEXgilt (gilt) []",
        "'hEl|f@n| VRB X LEXhelfen (helfen) []",
        "'hIlft| VRB X LEXhilft (hilft) []",
        // The title's own stress, not an inflected form's.
        "'dOk|to:r| NOM X LEXDoktor (Doktor) []",
        // Sentence-initial function words keep their class and sound.
        "'zaI|n@| PRO X LEXSeine (seine) []",
        "'man|C@| PRO X LEXManche (manche) []",
        "'?Es| PPR X LEXEs (es) []",
        // A name is not split into note names and units.
        "LEXMerkel (PTRA-Transkription)",
        // Numbers with thousands separators and decimals.
        "LEXf\xFCnfundzwanzigtausend",
        "LEXzw\xF6lf (zw\xF6lf) []\n'kO|ma| NOM X LEXKomma (Komma) []\n'fYnf|",
    };
    for (const std::string& piece : expected) EXPECT_NE(lines.find(piece), std::string::npos) << piece << "\n" << lines;
    // No colon is spoken in a time, and no function word is a noun.
    EXPECT_EQ(lines.find("Doppelpunkt"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("LEXEs (Es)"), std::string::npos) << lines;
}

// The transcription the lexeme lines give a word of the text.
std::string transcription_in(const std::string& lines, const std::string& word) {
    const size_t at = lines.find(" LEX" + word + " (");
    if (at == std::string::npos) return "<" + word + " not read>";
    const size_t start = lines.rfind('\n', at);
    const size_t begin = start == std::string::npos ? 0 : start + 1;
    return lines.substr(begin, lines.find(' ', begin) - begin);
}

struct WordReading {
    const char* sentence;
    const char* word;
    const char* transcription;
};

void expect_words_read(const WordReading* begin, const WordReading* end) {
    for (const WordReading* r = begin; r != end; ++r)
        EXPECT_EQ(transcription_in(lexeme_lines(r->sentence), r->word), r->transcription) << r->sentence;
}

// Loans of computing, business and food in their German pronunciation,
// alone and in compounds, and lexicon readings that are standard German,
// not regional.
TEST(GermanText, LoansAndPlaceNamesReadAsInGerman) {
    const WordReading cases[] = {
        {"Der Download ist fertig.", "Download", "'daUn|lo:t|"},
        {"Das Downloadverzeichnis ist leer.", "Downloadverzeichnis", "'daUn|lo:t|fEr|,tsaIC|nIs|"},
        {"Er arbeitet im Homeoffice.", "Homeoffice", "'ho:m|,?O|fIs|"},
        {"Der Header fehlt.", "Header", "'hE|d@r|"},
        {"Die Pipes sind voll.", "Pipes", "'paIps|"},
        {"Unix ist alt.", "Unix", "'ju:|nIks|"},
        {"Das Fr\xFChst\xFC" "cksbuffet ist gut.", "Fr\xFChst\xFC" "cksbuffet", "'fRy:|,StYks|by|,fe:|"},
        {"Wir fahren nach Hamburg.", "Hamburg", "'ham|bURk|"},
        {"Wir fahren nach L\xFC" "beck.", "L\xFC" "beck", "'ly:|bEk|"},
        {"Die Strategie ist klar.", "Strategie", "StRa|te|'gi:|"},
        // A letter joined by a hyphen stays with its word; the other parts
        // at hyphens are words of their own.
        {"Die E-Mail-Adresse fehlt.", "E-Mail", "'?i:|me:l|"},
        {"Die E-Mail-Adresse fehlt.", "Adresse", "?a|'dRE|s@|"},
        {"Wir lesen E-Mails.", "E-Mails", "'?i:|me:ls|"},
        {"Die U-Bahn kommt.", "U-Bahn", "'?u:|,ba:n|"},
        {"Er rief x-mal an.", "x-mal", "'?Iks|,ma:l|"},
        {"Der Online-Shop.", "Shop", "'SOp|"},
    };
    expect_words_read(std::begin(cases), std::end(cases));
}

// Stress and sounds of inflected forms, derivations and compounds.
TEST(GermanText, StressAndPartsOfDerivedWords) {
    const WordReading cases[] = {
        {"Sie empfiehlt es.", "empfiehlt", "?Em|'pfi:lt|"},
        {"Die essentiellen Dinge.", "essentiellen", "?E|sEn|'ts<iE|l@n|"},
        {"Die Editoren schreiben.", "Editoren", "?e|di|'to:|R@n|"},
        {"Die Motoren laufen.", "Motoren", "mo|'to:|R@n|"},
        {"Eine Viertelstunde.", "Viertelstunde", "fIR|t@l|'StUn|d@|"},
        {"Die Goethestra\xDF" "e ist lang.", "Goethestra\xDF" "e", "'g2:|t@|,StRa:|s@|"},
        {"Es waren vierzigtausend.", "vierzigtausend", "'fIr|tsIC|,taU|z@nt|"},
        {"Die niedrigeren Preise.", "niedrigeren", "'ni:|dRI|g@|R@n|"},
        {"Die kl\xFCgere Wahl.", "kl\xFCgere", "'kly:|g@|R@|"},
        // inter- is an unstressed prefix: the stress is on the part after it.
        {"Die Interprozesskommunikation ist schnell.", "Interprozesskommunikation",
         "?In|t@r|pRo|'tsEs|kO|mu|ni|ka|,ts<io:n|"},
        // No inflection doubles a consonant: Tonn is no Ton + n.
        {"Ein Tonn.", "Tonn", "'tOn|"},
        // An unknown first part before a known noun: the rules read the
        // part, which keeps the stress; the noun keeps its reading.
        {"Der Agrarbrunnen.", "Agrarbrunnen", "?a|'gra:r|,bRU|n@n|"},
        {"Die Agrarumleitung.", "Agrarumleitung", "?a|'gra:r|,?Um|,laI|tUN|"},  // a long noun after a vowel too
        {"Die Agrarverwaltung.", "Agrarverwaltung", "?a|'gra:r|fEr|,val|tUN|"},   // and one stressed further on
        {"Das Agrarholz.", "Agrarholz", "?a|'gra:r|,hOlts|"},                   // a short one
        {"Sie glumbern.", "glumbern", "'glUm|b@rn|"},                           // but no Bern after -ern
        {"Der Krumpfurlaub.", "Krumpfurlaub", "'krUm|pfu:r|,laUp|"},            // nor Laub inside Urlaub
        // A known first part before an unknown rest: the part keeps the
        // stress, the rules read the rest; a linking s stays with its head
        // before st, sp, and no other s begins the rest.
        {"Die Atombrukung.", "Atombrukung", "?a|'to:m|,bru:|kUN|"},
        {"Die Heizungsprulme.", "Heizungsprulme", "'haI|tsUNs|,prUl|m@|"},
        {"Der Feldstrunkel.", "Feldstrunkel", "'fElt|,StrUN|k@l|"},
        // A stressed ending is the whole word's, and an ending alone no part.
        {"Die Tierpumpelei.", "Tierpumpelei", "ti:r|pUm|p@|'laI|"},
        {"Sie baumschen.", "baumschen", "'baUm|S@n|"},
        // Words only the rules read: the stressed a of -ator is long after a
        // double consonant too; an unstressed last -os, -ak is short.
        {"Der Kumbrillator.", "Kumbrillator", "kUm|brI|'la:|to:r|"},
        {"Der Pumbatros.", "Pumbatros", "'pUm|ba|,trOs|"},
        {"Der Wirubak.", "Wirubak", "'vi|ru|,bak|"},
        {"Das Pelloderm.", "Pelloderm", "pE|lo|'dErm|"},  // Greek ends stressed on their own syllable
        {"Die Humpelei.", "Humpelei", "hUm|p@|'laI|"},  // a native ending with its own stress
        {"Die Kolothese.", "Kolothese", "ko|lo|'te:|z@|"},     // and Latin or Greek ones
        {"Die Kolimyse.", "Kolimyse", "ko|li|'my:|z@|"},
        {"Es ist kolimut\xE4r.", "kolimut\xE4r", "ko|li|mu|'tE:r|"},
        // An adjective in -isch of a noun in -er keeps the noun's stress.
        {"Die bastlerische Arbeit.", "bastlerische", "'bast|l@|RI|S@|"},
    };
    expect_words_read(std::begin(cases), std::end(cases));
}

// A homograph takes the reading its previous word decides, else the more
// frequent one; punctuation between them breaks the cue.
TEST(GermanText, HomographsReadAsTheirNeighboursDecide) {
    const WordReading cases[] = {
        {"Er spielt in einer Band.", "Band", "'bEnt|"},
        {"Sie hat eine Band.", "Band", "'bEnt|"},
        {"Das Band ist rot.", "Band", "'bant|"},
        {"Der erste Band ist da.", "Band", "'bant|"},
        {"Das ist eine, Band.", "Band", "'bant|"},
        {"Alle Montage sind frei.", "Montage", "'mo:n|ta:|g@|"},
        {"Die Montage dauert.", "Montage", "mOn|'ta:|Z@|"},
        {"Wir wollen es ins Englische \xFC" "bersetzen.", "\xFC" "bersetzen", ",?y:|b@r|'zE|ts@n|"},
        // The next word decides too: the gist before a genitive, else the singer.
        {"Der Tenor des Berichts ist klar.", "Tenor", "'te:|no:r|"},
        {"Der Tenor singt.", "Tenor", "te|'no:r|"},
        {"Der Tenor, des Berichts.", "Tenor", "te|'no:r|"},
        {"Es sang der Tenor", "Tenor", "te|'no:r|"},
    };
    expect_words_read(std::begin(cases), std::end(cases));
}

}  // namespace
