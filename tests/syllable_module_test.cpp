/*
 * Tests the stages of a Syllablelist: check_sentence dropping spoken punctuation, pause_commands
 * turning commands into phrase boundaries, reduction by level, intonation_features labels,
 * make_soundlist, and cart_prominence with a substitute tree. Each test builds a list through fill
 * or word_module and reads back texts, labels or fields by their 1-based index.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mposttra.h"
#include "sentence_lists.h"

namespace {

// The fields are ordered text, kind, prominence, label, which is not the order append takes them
// in; fill does the reordering.
struct E {
    const char* text;
    const char* kind;
    int prominence;
    const char* label;
};

void fill(Syllablelist& l, const std::vector<E>& es) {
    // Only entries whose text is "SATZ" get 2 in the fifth argument; every other entry gets 0.
    for (const E& e : es) l.append(e.text, e.label, e.kind, 0, std::string(e.text) == "SATZ" ? 2 : 0, 0, e.prominence);
}

std::vector<std::string> texts(Syllablelist& l) {
    std::vector<std::string> v;
    // List indices run from 1 to count().
    for (int i = 1; i <= l.count(); ++i) v.push_back(l.get(i).text);
    return v;
}

std::vector<std::string> labels(Syllablelist& l) {
    std::vector<std::string> v;
    for (int i = 1; i <= l.count(); ++i) v.push_back(l.get(i).label);
    return v;
}

using V = std::vector<std::string>;

}  // namespace

TEST(SentenceCheckTest, RemovesSpokenPunctuation) {
    Syllablelist l;
    fill(l, {{"SATZ", "PGR", 1, "02"}, {"#man", "SIL", 22, "H"}, {"GRUPPE", "PGR", 3, "10"}, {"##pUNkt", "SIL", 26, "H"},
             {"SATZ", "PGR", 8, "02"}});
    // The marker goes together with the phrase boundary before it, leaving "SATZ #man SATZ"; 1
    // means a sentence is left.
    EXPECT_EQ(l.check_sentence(), 1);
    EXPECT_EQ(texts(l), (V{"SATZ", "#man", "SATZ"}));

    // Only a marker: two sentence boundaries meet.
    Syllablelist m;
    fill(m, {{"SATZ", "PGR", 1, "02"}, {"##aUs", "SIL", 20, "H"}, {"ru:|", "SIL", 5, "-"}, {"SATZ", "PGR", 8, "02"}});
    EXPECT_EQ(m.check_sentence(), 0);

    // No boundary before the marker: the word before keeps its syllable, and
    // no command is left without its word's sounds.
    Syllablelist n;
    fill(n, {{"SATZ", "PGR", 1, "02"}, {"{WordClass:NOM", "COM", 0, ""}, {"#man", "SIL", 22, "H"},
             {"##pUNkt", "SIL", 26, "H"}});
    EXPECT_EQ(n.check_sentence(), 1);
    EXPECT_EQ(texts(n), (V{"SATZ", "{WordClass:NOM", "#man"}));

    // A list holding only the opening boundary also gives 0.
    Syllablelist tiny;
    fill(tiny, {{"SATZ", "PGR", 1, "02"}});
    EXPECT_EQ(tiny.check_sentence(), 0);
}

// Several markers in one walk: the entries behind each removal are found
// under their new indices, and the list grows on from its new end.
TEST(SentenceCheckTest, SeveralMarkersKeepTheIndicesWhole) {
    struct Case {
        std::vector<E> entries;
        V kept;
    };
    // Each case gives the entries and the texts expected to survive check_sentence.
    const std::vector<Case> cases = {
        {{{"SATZ", "PGR", 1, "02"}, {"#a", "SIL", 2, "H"}, {"GRUPPE", "PGR", 3, "10"}, {"##kOma", "SIL", 4, "H"},
          {"ma", "SIL", 1, "-"}, {"{WordClass:NOM", "COM", 0, ""}, {"#b", "SIL", 2, "H"}, {"GRUPPE", "PGR", 3, "10"},
          {"##pUNkt", "SIL", 4, "H"}, {"SATZ", "PGR", 8, "02"}},
         {"SATZ", "#a", "{WordClass:NOM", "#b", "SATZ"}},
        // The syllables after a marker go up to the next entry that is none.
        {{{"SATZ", "PGR", 1, "02"}, {"#a", "SIL", 2, "H"}, {"GRUPPE", "PGR", 3, "10"}, {"##kOma", "SIL", 4, "H"},
          {"#b", "SIL", 2, "H"}, {"SATZ", "PGR", 8, "02"}},
         {"SATZ", "#a", "SATZ"}},
        // A marker at once after the opening boundary keeps the boundary; one
        // at the end leaves nothing behind it.
        {{{"SATZ", "PGR", 1, "02"}, {"##pUNkt", "SIL", 4, "H"}, {"{WordClass:NOM", "COM", 0, ""}, {"#a", "SIL", 2, "H"},
          {"GRUPPE", "PGR", 3, "10"}, {"##kOma", "SIL", 4, "H"}},
         {"SATZ", "{WordClass:NOM", "#a"}},
    };
    // After the removals, an append must return count()+1 and land at at(count()); in the first
    // case 5 entries remain, so the new SATZ is number 6.
    for (const Case& c : cases) {
        Syllablelist l;
        fill(l, c.entries);
        l.check_sentence();
        EXPECT_EQ(texts(l), c.kept);
        ASSERT_EQ(l.count(), static_cast<int>(c.kept.size()));
        const int added = l.append("SATZ", "02", "PGR", 0, 2, 0, 1);
        EXPECT_EQ(added, static_cast<int>(c.kept.size()) + 1);
        EXPECT_EQ(l.count(), added);
        EXPECT_EQ(l.at(l.count())->text, "SATZ");
    }
}

TEST(PauseCommandsTest, PausesAndBorderProminence) {
    struct Case {
        const char* command;
        int strength;
    };
    // Each pause becomes a GRUPPE boundary labelled "0" with no sounds; the strength follows the
    // duration: 10 ms gives 1, 120 gives 3, 500 and 5000 both give 9.
    for (const Case& c : {Case{"{Pause:10", 1}, Case{"{Pause:500", 9}, Case{"{Pause:5000", 9}, Case{"{Pause:120", 3}}) {
        Syllablelist l;
        fill(l, {{"SATZ", "PGR", 1, "02"}, {"#man", "SIL", 22, "H"}, {c.command, "COM", 0, ""}, {"#kOmt", "SIL", 20, "H"}});
        l.pause_commands();
        Syllableinfo e = l.get(3);
        EXPECT_EQ(e.kind, "PGR") << c.command;
        EXPECT_EQ(e.text, "GRUPPE");
        EXPECT_EQ(e.label, "0");
        EXPECT_EQ(e.prominence, c.strength) << c.command;
        EXPECT_EQ(e.sound_count, 0);
    }
    // A BorderProminence directly before an existing GRUPPE stays a COM and sets that boundary to
    // 7; entries 6 and 8 have no boundary after them, so each command itself becomes a PGR
    // carrying its value.
    Syllablelist l;
    fill(l, {{"SATZ", "PGR", 1, "02"}, {"#man", "SIL", 22, "H"}, {"{BorderProminence:7", "COM", 0, ""},
             {"GRUPPE", "PGR", 2, "10"}, {"#kOmt", "SIL", 20, "H"}, {"{BorderProminence:4", "COM", 0, ""},
             {"#a", "SIL", 20, "H"}, {"{BorderProminence:6", "COM", 0, ""}});
    l.pause_commands();
    EXPECT_EQ(l.get(3).kind, "COM");
    EXPECT_EQ(l.get(4).prominence, 7);
    EXPECT_EQ(l.get(6).kind, "PGR");
    EXPECT_EQ(l.get(6).prominence, 4);
    EXPECT_EQ(l.get(8).kind, "PGR");
    EXPECT_EQ(l.get(8).prominence, 6);

    // Strengths for every pause level of the duration model; never -1, and
    // no value beyond the longest pause.
    for (const auto& c : {std::pair<const char*, int>{"{BorderProminence:500", 500}, {"{BorderProminence:301", 301},
                          {"{BorderProminence:-4", 0}, {"{BorderProminence:99999999999", 999}}) {
        // The value is clamped: -4 becomes 0 and the over-long number 999, while 500 and 301 are
        // kept.
        Syllablelist b;
        fill(b, {{"SATZ", "PGR", 1, "02"}, {"#man", "SIL", 22, "H"}, {c.first, "COM", 0, ""}, {"#kOmt", "SIL", 20, "H"}});
        b.pause_commands();
        EXPECT_EQ(b.get(3).kind, "PGR") << c.first;
        EXPECT_EQ(b.get(3).prominence, c.second) << c.first;
    }
}

TEST(ReductionTest, EveryLevel) {
    struct Case {
        int level;
        const char* previous;  // "SATZ" for a boundary before
        const char* text;
        const char* reduced;
    };
    // Examples: at level 1 "ta:R" ends in 6; level 3 makes "@n" into "=n", and level 4 assimilates
    // it to "=m" after b and "=N" after g. "#bal" gets a 0 at level 2 after "#ha:t" but not after
    // "#ha:".
    const Case cases[] = {
        {0, "SATZ", "ta:R", "ta:R"},       {1, "SATZ", "ta:R", "ta:6"},      {1, "SATZ", "#b@R", "#b=6"},
        {3, "#di:", "#ha:b@n", "#ha:b=n"}, {4, "#di:", "#ha:b@n", "#ha:b=m"}, {4, "SATZ", "#la:g@n", "#la:g=N"},
        {3, "SATZ", "#kOm@n", "#kOm@n"},   {2, "SATZ", "#zo:", "#zo:"},      {2, "#ha:t", "#bal", "#b0al"},
        {2, "#ha:", "#bal", "#bal"},       {1, "#ha:t", "#bal", "#bal"},     {2, "SATZ", "vo:", "v0o:"},
        {4, "#di:", "#haR", "#haR"},       {5, "#di:", "#haR", "#ha6"},
        {3, "SATZ", "#ha:b@n", "#h0a:b=n"},
        // The prefixes er-, ver-, zer-, her- end in a vocalic r, other short
        // vowels keep theirs consonantal.
        {1, "SATZ", "#fER", "#fE6"},       {1, "SATZ", "#?ER", "#?E6"},      {1, "#di:", "tsER", "tsE6"},
        {1, "SATZ", "#hER", "#hE6"},       {0, "SATZ", "#fER", "#fER"},      {1, "SATZ", "#fERn", "#fERn"},
        {1, "SATZ", "#hERts", "#hERts"},
    };
    // The syllable under test is always the list's last entry, either just after the opening
    // boundary or after the given previous syllable.
    for (const Case& c : cases) {
        Syllablelist l;
        if (std::string(c.previous) == "SATZ") {
            fill(l, {{"SATZ", "PGR", 1, "02"}, {c.text, "SIL", 10, "-"}});
        } else {
            fill(l, {{"SATZ", "PGR", 1, "02"}, {c.previous, "SIL", 10, "-"}, {c.text, "SIL", 10, "-"}});
        }
        // reduction returns the level it was given when no command changes it.
        EXPECT_EQ(l.reduction(c.level), c.level);
        EXPECT_EQ(l.get(l.count()).text, c.reduced) << c.level << " " << c.text;
    }
}

// The level command already applies to the entry just before it, so only "ta:R" is reduced; the
// return value is 0, the level in force at the end.
TEST(ReductionTest, LevelCommandActsFromTheEntryBeforeIt) {
    Syllablelist l;
    fill(l, {{"SATZ", "PGR", 1, "02"}, {"ta:R", "SIL", 10, "-"}, {"te:R", "SIL", 10, "-"},
             {"{SetReductionLevel:0", "COM", 0, ""}, {"tu:R", "SIL", 10, "-"}});
    EXPECT_EQ(l.reduction(1), 0);
    EXPECT_EQ(texts(l), (V{"SATZ", "ta:6", "te:R", "{SetReductionLevel:0", "tu:R"}));
}

TEST(IntonationFeaturesTest, PhrasePeaksAndLabels) {
    Syllablelist l;
    fill(l, {{"SATZ", "PGR", 1, "02"}, {"#de:R", "SIL", 8, "-"}, {"#man", "SIL", 22, "H"}, {"#kOmt", "SIL", 22, "H"},
             {"SATZ", "PGR", 8, "02"}});
    EXPECT_EQ(l.intonation_features(), 0);
    // The later of two equal peaks becomes "HM" and, one entry before the
    // sentence end, gets "E"; the first accent after the start gets "L", and
    // the close second accent "S" for its "E".
    EXPECT_EQ(labels(l), (V{"02", "-", "HL", "HMES", "02"}));

    // A phrase boundary between the accents gives each one its own peak, so both get "HM"; the
    // accent before the closing boundary ends in "E".
    Syllablelist g;
    fill(g, {{"SATZ", "PGR", 1, "02"}, {"#man", "SIL", 22, "H"}, {"GRUPPE", "PGR", 2, "10"}, {"#kOmt", "SIL", 20, "H"},
             {"SATZ", "PGR", 8, "12"}});
    g.intonation_features();
    EXPECT_EQ(labels(g), (V{"02", "HMLL", "10", "HMLE", "12"}));
}

// "LH" replaces the label of the next accented syllable, "#man" at index 3; "TOOLONGLABEL" does
// not fit, so "#kOmt" at index 6 keeps "HES".
TEST(IntonationFeaturesTest, PeakFeaturesReplaceTheNextAccent) {
    Syllablelist l;
    fill(l, {{"SATZ", "PGR", 1, "02"}, {"{PeakFeatures:LH", "COM", 0, ""}, {"#man", "SIL", 22, "H"}, {"#a", "SIL", 2, "-"},
             {"{PeakFeatures:TOOLONGLABEL", "COM", 0, ""}, {"#kOmt", "SIL", 20, "H"}, {"#a", "SIL", 2, "-"},
             {"SATZ", "PGR", 8, "02"}});
    l.intonation_features();
    EXPECT_EQ(l.get(3).label, "LH");
    // A value that does not fit a label leaves the label as the walks made it.
    EXPECT_EQ(l.get(6).label, "HES");
}

TEST(SoundListTest, ClosuresPausesAndWordStarts) {
    Syllablelist l;
    fill(l, {{"SATZ", "PGR", 0, "02"}, {"#tan", "SIL", 12, "H"}, {"{Comment:x", "COM", 0, ""}, {"?@s", "SIL", 5, "-"},
             {"GRUPPE", "PGR", 0, "10"}, {"##a", "SIL", 3, "-"}});
    Soundlist s;
    // The sentence boundary and the phrase boundary each give a "pau", "#tan" gets a closure "_t"
    // before its t, and the command adds no sounds.
    EXPECT_EQ(l.make_soundlist(s), 1);
    std::vector<std::string> names;
    for (int i = 1; i <= s.count(); ++i) names.push_back(s.get(i)->name);
    EXPECT_EQ(names, (V{"pau", "_t", "t", "a", "n", "?", "E", "s", "pau", "a"}));
    // The leading '#' marks a word start; "#tan" follows the pause at index 1, so its four sounds
    // start at index 2.
    Syllableinfo tan = l.get(2);
    EXPECT_EQ(tan.word_start, 1);
    EXPECT_EQ(tan.first_sound_index, 2);
    EXPECT_EQ(tan.sound_count, 4);
    // Each sound of "#tan" takes the syllable's prominence, 12, as its duration and its
    // prominence.
    for (int i = 2; i <= 5; ++i) {
        EXPECT_EQ(s.get(i)->duration, 12);
        EXPECT_EQ(s.get(i)->prominence, 12);
    }
    // The closure gets level 1 and the t after it the syllable's 12.
    EXPECT_EQ(s.get(2)->level, 1);
    EXPECT_EQ(s.get(3)->level, 12);
    // A sentence boundary of strength 0 pauses 20 ms, a phrase boundary not.
    EXPECT_EQ(s.get(1)->duration, 20);
    EXPECT_EQ(s.get(1)->level, 2);
    EXPECT_EQ(s.get(9)->duration, 0);
    EXPECT_EQ(l.get(3).sound_count, 0);
    // "?@s" has no '#', so it starts no word, while "##a" does.
    EXPECT_EQ(l.get(4).word_start, 0);
    EXPECT_EQ(l.get(6).word_start, 1);
}

namespace {
std::vector<ProminenceFeatures> seen;
// Records every feature set it is given and returns 4.635, so the prominences written afterwards
// show what is done to the tree's value.
float fake_tree(const ProminenceFeatures& f) {
    seen.push_back(f);
    return 4.635f;
}
}  // namespace

TEST(CartProminenceTest, FeaturesAndTruncation) {
    Syllablelist l;
    word_module({"'de:6| ART LEXDer", "'mEn|S@n| NOM LEXMenschen", "'kOm|m@n| VRB LEXkommen", "."}, l, nullptr);
    Syllablelist untouched;
    word_module({"'de:6| ART LEXDer", "'mEn|S@n| NOM LEXMenschen", "'kOm|m@n| VRB LEXkommen", "."}, untouched,
                nullptr);
    // Without a tree, cart_prominence must leave every prominence as word_module set it in the
    // twin list l.
    untouched.cart_prominence();
    for (int i = 1; i <= untouched.count(); ++i) EXPECT_EQ(untouched.get(i).prominence, l.get(i).prominence);

    seen.clear();
    l.cart_prominence(fake_tree);
    // One call per syllable: de:6, mEn, S@n, kOm and m@n make 5, so seen[1] is "mEn" and seen[3]
    // is "kOm".
    ASSERT_EQ(seen.size(), 5u);
    // "mEn" of "Menschen": the word's peak, first of two, before a schwa.
    const ProminenceFeatures& f = seen[1];
    EXPECT_EQ(f.text[1], "1");
    EXPECT_EQ(f.text[2], "E");
    EXPECT_EQ(f.text[3], "2");
    EXPECT_EQ(f.text[4], "1");
    EXPECT_EQ(f.sound_count, 3.0f);
    EXPECT_EQ(f.syllables_to_boundary, 3.0f);
    EXPECT_EQ(f.text[8], "0");
    EXPECT_EQ(f.text[9], "1");
    EXPECT_EQ(f.text[10], "1");
    EXPECT_EQ(f.text[11], "1");
    EXPECT_EQ(f.text[12], "7");
    const ProminenceFeatures& schwa = seen[2];
    EXPECT_EQ(schwa.text[1], "0");
    EXPECT_EQ(schwa.text[2], "@");
    EXPECT_EQ(schwa.text[8], "1");
    EXPECT_EQ(seen[3].text[9], "0");
    EXPECT_EQ(seen[3].text[12], "20");
    for (int i = 1; i <= l.count(); ++i)
        if (l.get(i).kind == "SIL") {
            // 4.635 ends up as 4 on each syllable, so the tree's value is truncated, not rounded.
            EXPECT_EQ(l.get(i).prominence, 4);
        }
}
