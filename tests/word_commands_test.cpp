/*
 * Checks three commands that rewrite a syllabified transcription in place, where "|" ends a
 * syllable and "'" or "," marks stress: a user transcription that replaces the whole string, a
 * rhythm pattern that sets the stress marks syllable by syllable, and a regional accent that
 * changes sounds. Each test runs a table of cases through one function and compares both the
 * returned value and the rewritten string.
 */
#include "word_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// a is the starting transcription, b the command's argument and expected the string after the
// call; the user-transcription test leaves a empty and never reads it.
struct Case {
    const char* a;
    const char* b;
    const char* expected;
};

TEST(UserTranscription, KeepsKnownSymbolsInPlainForm) {
    const Case cases[] = {
        {"", "'ha:|b=n|", "'ha:|b@n|"},
        {"", "'Ra:t|", "'ra:t|"},
        {"", "'_pa:|", "'pa:|"},
        {"", "'hQa:|", "'ha:|"},      // unknown symbols are dropped
        {"", "'ha:b@n", "'ha:b@n|"},  // no border: one syllable
        {"", "", ""},
        {"", "a+,E:|", "a~,E:|"},
    };
    for (const auto& c : cases) {
        // Every case starts from the same non-empty string, so the expected values show that the
        // old content is replaced, not appended to; even an empty argument returns 1 and leaves
        // "".
        std::string t = "old|";
        EXPECT_EQ(apply_user_transcription(t, c.b), 1);
        EXPECT_EQ(t, c.expected) << c.b;
    }
}

TEST(WordRhythm, PatternPerSyllable) {
    // One pattern character per syllable: '-' removes the mark, 'x' or "'" sets a primary one, and
    // ',' keeps an existing ','; for example "-'" on "'ha:|b@n|" unstresses ha: and stresses b@n.
    // Syllables past the pattern's end keep their marks.
    const Case cases[] = {
        {"'ha:|b@n|", "-'", "ha:|'b@n|"},
        {"'ha:|b@n|", "-", "ha:|b@n|"},
        {"'ha:|b@n|", "'", "'ha:|b@n|"},         // the syllable's own first character keeps it
        {"'ha:|b@n|", "-x-x-x", "ha:|'b@n|"},    // beyond the last syllable: no effect
        {"?a|,na|na|", "-x", "?a|'na|na|"},      // ',' becomes "'"
        {"?a|,na|na|", "-,", "?a|,na|na|"},      // a ',' at a ',' keeps it
        {"?a|na|'na|", "x", "'?a|na|'na|"},
        {"", "x", ""},
    };
    for (const auto& c : cases) {
        std::string t = c.a;
        EXPECT_EQ(apply_word_rhythm(t, c.b), 1);
        EXPECT_EQ(t, c.expected) << c.a << " " << c.b;
    }
}

// word is the spelling, accent the accent's name, in the transcription before the call and
// expected the transcription after it.
struct AccentCase {
    const char* word;
    const char* accent;
    const char* in;
    const char* expected;
};

TEST(Accent, RheinischAndKanzler) {
    const AccentCase cases[] = {
        {"ich", "Rheinisch", "'?IC|", "'?IS|"},
        {"Sonne", "Rheinisch", "'zO|n@|", "'zO|n|"},
        {"das", "Rheinisch", "'das|", "'dat|"},
        {"nicht", "Rheinisch", "'nICt|", "'nEt|"},
        {"Tag", "Rheinisch", "'ta:k|", "'tax|"},
        {"Zug", "Rheinisch", "'tsu:k|", "'tsUx|"},
        {"Krug", "Rheinisch", "'kru:k|", "'krUx|"},     // only the final g changes
        {"Weg", "Rheinisch", "'ve:k|", "'ve:S|"},
        {"Kopf", "Rheinisch", "'kOpf|", "'kOf|"},
        {"Kopfball", "Rheinisch", "'kOpf|bal|", "'kOf|bal|"},
        {"gut", "Rheinisch", "'gu:t|", "'ju:t|"},
        {"Wasser", "Kanzler", "'va|s@r|", "'fa|sO:|"},
        {"gut", "Kanzler", "'bu:t|", "'pu:t|"},
        {"Berg", "Kanzler", "'bErk|", "'pErS|"},
        {"klug", "Kanzler", "'klu:k|", "'klUx|"},
        {"Tag", "Hochdeutsch", "'ta:k|", "'ta:k|"},
    };
    for (const auto& c : cases) {
        std::string t = c.in;
        // Hochdeutsch is expected to return 0 and leave the transcription unchanged; the two
        // regional accents return 1.
        EXPECT_EQ(apply_accent(c.word, t, c.accent), std::string(c.accent) == "Hochdeutsch" ? 0 : 1);
        EXPECT_EQ(t, c.expected) << c.word << " " << c.accent;
    }
}

}  // namespace
