/*
 * Tests the tree language: rule trees read from a .prt file, compiled into a Tree and run against
 * syllable records or a feature dump. load writes the text into a temp directory, builds the Tree
 * with its error stream pointed at a file and reads that file back, so each case can check parse
 * errors and trace output. The cases cover grammar and arithmetic, error reporting, which outputs
 * a stressed record takes, state kept between records, division by zero and a shipped German tree.
 */
#include "nnprosody.h"
#include "test_support.h"
#include "tree.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A tree file in a directory of its own, loaded with its errors captured.
struct Loaded {
    // Keeps the directory alive as long as the Tree read from it.
    TempDir dir;
    std::unique_ptr<Tree> tree;
    std::string errors;
};

// The name "t" with the directory selects the t.prt written just before. The error file is closed
// right after construction, so errors holds only what loading wrote.
std::unique_ptr<Loaded> load(const std::string& text, int trace = 0) {
    auto l = std::make_unique<Loaded>();
    l->dir.write("t.prt", text);
    std::string err = l->dir.file("err.txt");
    FILE* out = std::fopen(err.c_str(), "w");
    l->tree = std::make_unique<Tree>("t", l->dir.path().c_str(), trace, out);
    std::fclose(out);
    l->errors = read_file(err);
    return l;
}

// Only stress varies; sonr is fixed at 3, the value the grammar cases rely on, e.g. "sonr * 10"
// gives 30.
DBSyll record(int stress) {
    DBSyll r;
    r.stress = stress;
    r.sonr = 3;
    return r;
}

struct GrammarCase {
    const char* text;
    float syldur;
};
// Each text, run on record(1), leaves syldur at the given value. A decimal comma reads as a point
// (2,5 is 2.5). "cond ? A ; B ;" is one tree: A when the condition holds, B otherwise. "|" holds
// only when the sides differ, so "sonr | 3" with sonr 3 takes the else branch and gives 2. In the
// nested case sonr = 3 holds but sonr = 1 does not, so the inner else gives 6 and the outer else 7
// is never reached. A variable never assigned reads as 0.
const GrammarCase kGrammarCases[] = {
        {"syldur : 120 ;", 120.0f},
        {"syldur : 2,5 ;", 2.5f},
        {"syldur : ( 1 + 2 ) + 3 ;", 6.0f},
        {"syldur : ( 2 + 3 ) * 4 ;", 20.0f},
        {"syldur : 10 - 4 ;", 6.0f},
        {"syldur : - 3 * 2 ;", -6.0f},
        {"syldur : 9 / 3 ;", 3.0f},
        {"syldur : ( 1 + ( 2 * ( 3 - - 1 ) ) ) - 4 ;", 5.0f},             // nesting deeper than two
        {"syldur : ( 6 / ( sonr - 3 ) ) + 2 ;", 2.0f},                    // a zero divisor inside a formula
        {"sonr = ( 1 + 2 ) ? syldur : 1 ; syldur : 2 ;", 1.0f},           // compared with a formula
        {"x : 3 ; sonr = x ? syldur : 1 ; syldur : 2 ;", 1.0f},           // compared with a variable
        {"syldur : sonr * 10 ;", 30.0f},                                   // input variable
        {"syldur : nothing + 7 ;", 7.0f},                                  // never assigned: 0
        {"x : 4 ; syldur : x * x ;", 16.0f},                               // trees run in file order
        {"sonr > 2 ? syldur : 1 ; syldur : 2 ;", 1.0f},
        {"sonr < 2 ? syldur : 1 ; syldur : 2 ;", 2.0f},
        {"sonr | 3 ? syldur : 1 ; syldur : 2 ;", 2.0f},
        {"sonr = 3 ? sonr = 1 ? syldur : 5 ; syldur : 6 ; syldur : 7 ;", 6.0f},
        {"# comment line\nsyldur : 3 ; # trailing comment\n", 3.0f},
        {"x : 1 ;\nsyl\ndur : 100 ;", 100.0f},  // a name runs on across the line break
        {"syldur : 1 ;\r\nsyldur : syldur + 1 ;\r\n", 2.0f},  // CR LF line ends
        {"syldur : 1 ;\rsyldur : syldur + 4 ;\r", 5.0f},      // CR line ends
};

// Loading must succeed, write nothing to the error stream, and give the expected duration for a
// stressed record.
TEST(TreeLanguage, GrammarAndValues) {
    for (const GrammarCase& c : kGrammarCases) {
        auto l = load(c.text);
        ASSERT_TRUE(l->tree->loaded()) << c.text << "\n" << l->errors;
        EXPECT_FLOAT_EQ(l->tree->evaluate_record(record(1)).syldur, c.syldur) << c.text;
        EXPECT_EQ(l->errors, "") << c.text;
    }
}

// Walks the roots by hand in file order and checks that the variable, and the value the last root
// returns, match what evaluate_record gives. root(i) may return null; such entries are skipped.
TEST(TreeLanguage, EachRootWalkedAloneGivesWhatTheCompiledSetGives) {
    for (const GrammarCase& c : kGrammarCases) {
        auto l = load(c.text);
        ASSERT_TRUE(l->tree->loaded()) << c.text;
        // The walk bypasses evaluate_record, so the input record(1) would supply is set directly.
        l->tree->set_variable("sonr", 3.0f);
        float last = 0.0f;
        for (size_t i = 0; i < l->tree->tree_count(); ++i)
            if (const Condition* root = l->tree->root(i)) last = root->evaluate();
        EXPECT_FLOAT_EQ(l->tree->get_variable("syldur"), c.syldur) << c.text;
        // Every case ends with a tree that sets the duration.
        EXPECT_FLOAT_EQ(last, c.syldur) << c.text;
    }
}

// Each broken text fails to load, logs at least one error and leaves outputs and variables at
// zero. A message gives the error number, what was expected and, in parentheses, the token found.
// Without parentheses a formula takes one operator: after "a + b" the second "+" stands where ';'
// was expected.
TEST(TreeLanguage, ErrorsAreReportedAndTheSetIsNotLoaded) {
    struct Case {
        const char* text;
        const char* first_error;
    } cases[] = {
        {"x : a + b + c ;", "-----ERROR 7: ';' expected (+)\n"},
        {"x : 1 ; $", "-----ERROR 2: unrecognized token ($)\n"},
        {"; x : 1 ;", "-----ERROR 4: variable name expected (;)\n"},
        {"x 1 ? y : 1 ; y : 2 ;", "-----ERROR 5: operand '=|<>' expected (1)\n"},
        {"x = 1 y : 1 ; y : 2 ;", "-----ERROR 10: symbol expected (y)\n"},
        {"x : ( 1 + 2 ;", "-----ERROR 8: ')' expected (;)\n"},
        {"x : * 2 ;", "-----ERROR 9: unexpected symbol (*)\n"},
        {"x : a b ;", "-----ERROR 10: symbol expected (b)\n"},
    };
    for (const Case& c : cases) {
        auto l = load(c.text);
        EXPECT_FALSE(l->tree->loaded()) << c.text;
        EXPECT_GT(l->tree->error_count(), 0) << c.text;
        // Only the first message is compared; later ones may follow it.
        EXPECT_EQ(l->errors.substr(0, std::string(c.first_error).size()), c.first_error) << c.text;
        EXPECT_FLOAT_EQ(l->tree->evaluate_record(record(1)).syldur, 0.0f);
        EXPECT_FLOAT_EQ(l->tree->get_variable("x"), 0.0f);
    }
}

// No absent.prt exists, so nothing loads and set_variable reports 0 as for an unknown name.
TEST(TreeLanguage, MissingFileLeavesNoSet) {
    TempDir d;
    Tree t("absent", d.path().c_str(), 0, nullptr);
    EXPECT_FALSE(t.loaded());
    EXPECT_EQ(t.set_variable("syldur", 1.0f), 0);
}

// delay, amplitude and the beta values are taken only for stress 1; for stress 0 they come back 0
// even though the trees assign 50 and 1, while syldur still takes its 80.
TEST(TreeLanguage, OnlyStressedRecordsTakeThePeakOutputs) {
    auto l = load(
        "stress = 1 ? delay : 20 ; delay : 0 ;\n"
        "amplitude : 50 ; betali : 1 ; betare : 2 ; syldur : 80 ;\n");
    ASSERT_TRUE(l->tree->loaded());
    ProsValues s = l->tree->evaluate_record(record(1));
    EXPECT_FLOAT_EQ(s.delay, 20.0f);
    EXPECT_FLOAT_EQ(s.amplitude, 50.0f);
    EXPECT_FLOAT_EQ(s.betare, 2.0f);
    ProsValues u = l->tree->evaluate_record(record(0));
    EXPECT_FLOAT_EQ(u.syldur, 80.0f);
    EXPECT_FLOAT_EQ(u.delay, 0.0f);
    EXPECT_FLOAT_EQ(u.amplitude, 0.0f);
    EXPECT_FLOAT_EQ(u.betali, 0.0f);
}

TEST(TreeLanguage, UnstressedRecordsLeaveThePeakOutputsAsFullRunsGive) {
    // Each set run record by record, and again with every tree run for
    // every record: the outputs a record takes are the same.
    const char* const kSets[] = {
        "n : n + 1 ; delay : n ; syldur : 80 ;",       // a peak variable counts records
        "sonr = 3 ? delay : 7 ; syldur : 1 ;",          // assigned on some walks only
        "delay : w ; w : sonr ; syldur : 2 ;",          // read before it is assigned
        "w : sonr * 2 ; delay : w ; syldur : w ;",      // a peak reads the duration's variable
        "width : sonr ; delay : width ; syldur : 3 ;",  // set afresh on every run
    };
    // Stressed and unstressed records interleaved, so any difference in what unstressed records
    // update would show on the next stressed one.
    const int kRecords[][2] = {{1, 4}, {0, 3}, {0, 5}, {1, 4}, {1, 3}, {0, 4}, {1, 5}};  // stress, sonr
    for (const char* text : kSets) {
        auto by_record = load(text);
        auto full = load(text);
        ASSERT_TRUE(by_record->tree->loaded() && full->tree->loaded()) << text;
        for (const auto& r : kRecords) {
            DBSyll rec = record(r[0]);
            rec.sonr = r[1];
            const ProsValues v = by_record->tree->evaluate_record(rec);
            // full gets the same inputs as variables and runs every tree for every record.
            full->tree->set_variable("stress", static_cast<float>(r[0]));
            full->tree->set_variable("sonr", static_cast<float>(r[1]));
            full->tree->evaluate_all();
            EXPECT_FLOAT_EQ(v.syldur, full->tree->get_variable("syldur")) << text;
            // delay is compared on stressed records only; in the counting set it still matches
            // only if unstressed records advanced n just as the full run did.
            if (r[0] == 1) {
                EXPECT_FLOAT_EQ(v.delay, full->tree->get_variable("delay")) << text;
            }
        }
    }
}

TEST(TreeLanguage, VariablesPersistFromRecordToRecord) {
    // The counter is never reset; an output no tree assigns keeps its value.
    auto l = load("count : count + 1 ; stress = 1 ? syldur : count * 10 ; x : 0 ;");
    ASSERT_TRUE(l->tree->loaded());
    // count goes 1, 2, 3: syldur 10, then 10 kept on the unstressed record, then 30.
    EXPECT_FLOAT_EQ(l->tree->evaluate_record(record(1)).syldur, 10.0f);
    EXPECT_FLOAT_EQ(l->tree->evaluate_record(record(0)).syldur, 10.0f);
    EXPECT_FLOAT_EQ(l->tree->evaluate_record(record(1)).syldur, 30.0f);
    EXPECT_FLOAT_EQ(l->tree->get_variable("count"), 3.0f);
    // Resetting a known name returns 1, so the next record counts from 1 again and gives 10.
    EXPECT_EQ(l->tree->set_variable("count", 0.0f), 1);
    EXPECT_EQ(l->tree->set_variable("unknown", 1.0f), 0);
    EXPECT_FLOAT_EQ(l->tree->evaluate_record(record(1)).syldur, 10.0f);
}

TEST(TreeLanguage, DivisionByZeroGivesZero) {
    // sonr is set to 0 and zero is never assigned, so both divisions have a zero divisor and yield
    // 0, which is finite.
    auto l = load("syldur : 100 / sonr ; delay : 5 / zero ;");
    ASSERT_TRUE(l->tree->loaded());
    DBSyll r = record(1);
    r.sonr = 0;
    ProsValues v = l->tree->evaluate_record(r);
    EXPECT_FLOAT_EQ(v.syldur, 0.0f);
    EXPECT_FLOAT_EQ(v.delay, 0.0f);
    EXPECT_TRUE(std::isfinite(v.syldur));
}

TEST(TreeLanguage, LongNamesStayDistinct) {
    // The names agree in their first eleven characters; syldur must read A's 1, not B's 2.
    auto l = load("abcdefghijkA : 1 ; abcdefghijkB : 2 ; syldur : abcdefghijkA ;");
    ASSERT_TRUE(l->tree->loaded());
    EXPECT_FLOAT_EQ(l->tree->evaluate_record(record(1)).syldur, 1.0f);
}

TEST(TreeLanguage, TraceCopiesLinesAndRules) {
    // At trace level 2 the error stream also receives each source line and enter and leave
    // messages for conditions and actions.
    auto l = load("syldur : 1 ;\n", 2);
    ASSERT_TRUE(l->tree->loaded());
    EXPECT_NE(l->errors.find("syldur : 1 ;\n"), std::string::npos);
    EXPECT_NE(l->errors.find("   condition entered\n"), std::string::npos);
    EXPECT_NE(l->errors.find("      action entered\n"), std::string::npos);
    EXPECT_NE(l->errors.find("   condition left\n"), std::string::npos);
}

TEST(TreeLanguage, ShippedTreeLoads) {
    // Loads german.prt from the voice data in the source tree.
    Tree t("german", KELVARA_SOURCE_DIR "data/voices/", 0, nullptr);
    ASSERT_TRUE(t.loaded());
    // A stressed long-vowel syllable before a sentence end is longer than
    // the same syllable unstressed in mid phrase.
    DBSyll a = record(1);
    a.nuctyp = 2, a.silgre = 1, a.acat = 22, a.bodi = 0, a.facatbo = 8;
    DBSyll b = a;
    // b is a with stress cleared and acat, bodi and facatbo changed; la must exceed lb by more
    // than 40 percent.
    b.stress = 0, b.acat = 8, b.bodi = 3, b.facatbo = 2;
    float la = t.evaluate_record(a).syldur, lb = t.evaluate_record(b).syldur;
    EXPECT_GT(la, 1.4f * lb);
    // Pauses grow with the boundary strength.
    float last = 0;
    // acat carries the boundary strength; each duration must exceed the one before, the first must
    // exceed 0.
    for (int strength : {1, 2, 3, 5, 8}) {
        DBSyll p;
        p.stress = 1, p.nuctyp = 4, p.sonr = 1, p.acat = strength;
        float d = t.evaluate_record(p).syldur;
        EXPECT_GT(d, last) << strength;
        last = d;
    }
}

}  // namespace

#include "prosody_run.h"

namespace {

// Dumps the features of two syllables framed by sentence marks, then runs the dump through
// evaluate_file. Stressed lines give five values with delay taken from acat, e.g. 30 and 20 for
// the accented syllable; the unstressed "b@" line gives only its duration, 20.
TEST(TreeLanguage, EvaluatesAFeatureDump) {
    NNProsody p("", "");
    const ProsodyRun run(p, {satz("02", 1), syl("#ta:n", "H", 20), syl("b@", "-", 8), satz("02", 8)});
    TempDir d;
    // Opened for writing and reading, since the same stream is handed on to evaluate_file.
    FILE* dump = std::fopen(d.file("dump").c_str(), "w+");
    p.print_features(dump);
    auto l = load("syldur : sonr * 10 ; delay : acat ; amplitude : 0 ; betali : 0 ; betare : 0 ;");
    ASSERT_TRUE(l->tree->loaded());
    FILE* out = std::fopen(d.file("out").c_str(), "w");
    l->tree->evaluate_file(dump, out);
    std::fclose(out);
    std::fclose(dump);
    EXPECT_EQ(read_file(d.file("out")),
              "10.000000 1.000000 0.000000 0.000000 0.000000\n"
              "30.000000 20.000000 0.000000 0.000000 0.000000\n"
              "20.000000\n"
              "10.000000 8.000000 0.000000 0.000000 0.000000\n");
}

}  // namespace
