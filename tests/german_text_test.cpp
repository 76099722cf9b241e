// Ordinary German text through the engine's transcription product: the words
// a reader of the text expects, with their classes and strategies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "morvent.h"
#include "test_support.h"

namespace {

// The lexeme lines of the text, product 4 on the text itself.
std::string lexeme_lines(const std::string& text) {
    PrivateHome home;
    TempDir temp;
    std::string result;
    {
        Morvent engine("81", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 1);
        const std::string out = temp.file("out.txt");
        engine.Process(out.c_str(), 14, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
        result = read_file(out);
    }
    return result;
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

}  // namespace
