#include "mposttra.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "sentence_lists.h"
#include "test_support.h"

namespace {

// The syllable list as "text/label/kind/prominence" items, one per entry.
std::vector<std::string> entries(Syllablelist& l) {
    std::vector<std::string> v;
    for (int i = 1; i <= l.count(); ++i) {
        Syllableinfo e = l.get(i);
        v.push_back(e.text + "/" + e.label + "/" + e.kind + "/" + std::to_string(e.prominence));
    }
    return v;
}

struct Result {
    std::vector<std::string> entries;
    std::string text;
};

Result run(const std::vector<std::string>& lines) {
    Syllablelist l;
    Result r;
    r.text = capture([&](FILE* f) { word_module(lines, l, f); });
    r.entries = entries(l);
    return r;
}

using V = std::vector<std::string>;

}  // namespace

TEST(WordModuleTest, Statement) {
    Result r = run({"'de:6| ART LEXDer", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "."});
    EXPECT_EQ(r.entries, (V{"SATZ/02/PGR/1", "{WordClass:ART//COM/0", "#de:R/-/SIL/8", "{WordClass:NOM//COM/0",
                            "#man/H/SIL/22", "{WordClass:VRB//COM/0", "#kOmt/H/SIL/20", "SATZ/02/PGR/8"}));
    EXPECT_EQ(r.text,
              "{WordClass:ART}\n\n#de:R[8]|\n\n{WordClass:NOM}\n\n#man[22]|\n\n{WordClass:VRB}\n\n#kOmt[20]|\n*F[8]|\n");
}

TEST(WordModuleTest, SentenceTypesDecideFinalBoundary) {
    struct Case {
        std::vector<std::string> lines;
        std::string final_entry;
        std::string final_text;
    };
    const Case cases[] = {
        // command
        {{"'kOm| VRB LEXKomm", "!"}, "SATZ/02/PGR/8", "*F[8]|\n"},
        // question word ("wer" as the syllabifier leaves it): "02" but "*R"
        {{"'ve:r| PRO LEXWer", "'kOmt| VRB LEXkommt", "?"}, "SATZ/02/PGR/8", "*R[8]|\n"},
        {{"vo|'fy:r| PRO LEXWofuer", "'kOmt| VRB LEXkommt", "?"}, "SATZ/02/PGR/8", "*R[8]|\n"},
        // yes/no question
        {{"'kOmt| VRB LEXKommt", "'?e:6| PRO LEXer", "?"}, "SATZ/12/PGR/8", "*R[8]|\n"},
    };
    for (const Case& c : cases) {
        Result r = run(c.lines);
        ASSERT_FALSE(r.entries.empty());
        EXPECT_EQ(r.entries.back(), c.final_entry) << c.lines[0];
        EXPECT_EQ(r.text.substr(r.text.size() - c.final_text.size()), c.final_text) << c.lines[0];
    }
}

TEST(WordModuleTest, QuestionWordsInEveryForm) {
    for (const char* q : {"'vEl|C@r|", "'ve:r|", "'vE|s@n|", "vo|'fy:r|", "vo|'ge:|g@N|", "vo|'he:r|", "vo|'ry:|b@r|",
                          "vo|'fo:@r|", "'vo:|", "va|'rUm|", "'ve:6|", "vo|'he:6|"})
        EXPECT_EQ(is_question_word(q), 1) << q;
    for (const char* q : {"'man|", "'vo:l|", ""}) EXPECT_EQ(is_question_word(q), 0) << q;
}

TEST(WordModuleTest, ClauseEndAndMarker) {
    // A clause end before a spoken punctuation name: the marker takes the
    // sentence end, gets no word-class command and begins with "##".
    Result r = run({"'de:6| ART LEXDer", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", ";", "'pUNkt| NAM LEXPunkt## ##", "."});
    EXPECT_EQ(r.entries, (V{"SATZ/02/PGR/1", "{WordClass:ART//COM/0", "#de:R/-/SIL/8", "{WordClass:NOM//COM/0",
                            "#man/H/SIL/22", "{WordClass:VRB//COM/0", "#kOmt/H/SIL/20", "GRUPPE/10/PGR/3",
                            "##pUNkt/H/SIL/26", "SATZ/02/PGR/8"}));
    EXPECT_NE(r.text.find("##pUNkt[26]|\n*F[8]|\n"), std::string::npos);
}

TEST(WordModuleTest, ClauseEndAfterManySyllablesIsStronger) {
    Result r = run({"'a:|b@nt|Es|s=n| NOM LEXAbendessen", "'kOmt| VRB LEXkommt", ";", "'de:6| ART LEXder", "'man| NOM LEXMann", "."});
    EXPECT_NE(std::find(r.entries.begin(), r.entries.end(), "GRUPPE/10/PGR/5"), r.entries.end());
    EXPECT_EQ(r.entries.back(), "SATZ/02/PGR/8");
}

TEST(WordModuleTest, ProminenceCommands) {
    // Emphasis adds 20 (at most 31) until it is switched off; a given
    // prominence holds for the next word only.
    Result r = run({"{Emphasis:on}", "'de:6| ART LEXDer", "'man| NOM LEXMann", "{Emphasis:off}", "{WordProminence:5}",
                 "'kOmt| VRB LEXkommt", "'hOy|t@| TME LEXheute", "."});
    EXPECT_EQ(r.entries[3], "#de:R/H/SIL/28");
    EXPECT_EQ(r.entries[5], "#man/H/SIL/31");
    EXPECT_EQ(r.entries[9], "#kOmt/-/SIL/5");
    EXPECT_EQ(r.entries[11], "#hOy/H/SIL/24");

    Result c = run({"{ChangeWordProminence:-4}", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "."});
    EXPECT_EQ(c.entries[3], "#man/H/SIL/21");
    EXPECT_EQ(c.entries[5], "#kOmt/H/SIL/20");
}

TEST(WordModuleTest, BoundaryStrengthThreshold) {
    Result r = run({"{BoundaryStrength:9}", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "."});
    for (size_t i = 1; i < r.entries.size(); ++i) EXPECT_EQ(r.entries[i].find("/PGR/"), std::string::npos) << r.entries[i];
    EXPECT_EQ(r.text.find("*F"), std::string::npos);

    Result low = run({"{BoundaryStrength:1}", "'de:6| ART LEXDer", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "."});
    EXPECT_NE(std::find(low.entries.begin(), low.entries.end(), "GRUPPE/10/PGR/1"), low.entries.end());
}

TEST(WordModuleTest, CommandBeforeFinalMarkTakesTheSentenceEnd) {
    Result r = run({"'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "{Pause:300}", "."});
    EXPECT_EQ(r.entries.back(), "{Pause:300//COM/0");
    Result comma = run({"'man| NOM LEXMann", ",", "'kOmt| VRB LEXkommt", "."});
    EXPECT_EQ(comma.entries.size(), 6u);
}

TEST(WordModuleTest, SyllableProminence) {
    // Word prominence 20; the stressed syllable keeps it, the others get
    // (0.03 L + 0.4 - 0.08 w) * 20, secondary stress 2 more.
    Result r = run({"{WordProminence:20}", ",ka|'na:|d@| NOM LEXKanada", "."});
    EXPECT_EQ(r.entries[3], "#ka/-/SIL/8");
    EXPECT_EQ(r.entries[4], "na:/H/SIL/20");
    EXPECT_EQ(r.entries[5], "d@/-/SIL/2");
    std::string s = "aU";
    EXPECT_EQ(syllable_prominence(s, 2, 20, 0), 5);
    EXPECT_EQ(s, "aU[7]");
}

TEST(WordModuleTest, OverlongLineIsSkipped) {
    std::string longline(300, 'a');
    longline += "| NOM LEXx";
    Result r = run({longline, "'man| NOM LEXMann", "."});
    EXPECT_EQ(r.entries, (V{"SATZ/02/PGR/1", "{WordClass:NOM//COM/0", "#man/H/SIL/25", "SATZ/02/PGR/8"}));
}

TEST(WordModuleTest, WordClassNumbers) {
    EXPECT_EQ(word_class_number("NOM"), 0);
    EXPECT_EQ(word_class_number("MOD"), 23);
    EXPECT_EQ(word_class_number("INJ"), 24);
    EXPECT_EQ(word_class_number("RFW"), 27);
    EXPECT_EQ(word_class_number("KMP"), 27);
    EXPECT_EQ(word_class_number("NOMX"), 0);
    EXPECT_EQ(word_class_number("NO"), 27);
    EXPECT_EQ(word_class_number(nullptr), 27);
}

TEST(WordModuleTest, ASentenceStartsFromNothingOfTheOneBefore) {
    // The word list is reused from sentence to sentence: a longer sentence
    // with a boundary threshold and a marker first must leave no trace.
    const V statement = {"'de:6| ART LEXDer", "'man| NOM LEXMann", "'kOmt| VRB LEXkommt", "."};
    const Result alone = run(statement);
    run({"{BoundaryStrength:9}", "{WordProminence:3}", "'a:|b@nt|Es|s=n| NOM LEXAbendessen", "'kOmt| VRB LEXkommt",
         ";", "'pUNkt| NAM LEXPunkt## ##", "'de:6| ART LEXder", "'man| NOM LEXMann", "?"});
    const Result after = run(statement);
    EXPECT_EQ(after.entries, alone.entries);
    EXPECT_EQ(after.text, alone.text);
}
