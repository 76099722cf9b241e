// Regression trees read from ".tsr" files, and the duration decision tree.
#include "tsr.h"

#include "diag.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace {

// A tree text: node lines "number variable threshold", then K + 1
// coefficient lines per node and one ignored line.
std::string tsr_text(int n, int k, const std::string& nodes, const std::string& coefficients) {
    // The counts stand on their own lines ahead of the ignored line; "Nodes:" and "Regression:"
    // head the two sections.
    return std::to_string(n) + "\n" + std::to_string(k) + "\nignored\nNodes:\n" + nodes + "\nRegression:\n" + coefficients;
}

// Lines "j W value" numbered from 0, closed by a "--" line.
std::string node_coefficients(std::initializer_list<float> values) {
    std::string s;
    int j = 0;
    for (float v : values) s += std::to_string(j++) + " W " + std::to_string(v) + "\n";
    return s + "--\n";
}

TEST(Tsr, OneNodeIsALinearRegression) {
    TempDir dir;
    // The coefficients act as a constant and one weight per input: 0.5 + 2 × 0.25 − 1 × 0.5 = 0.5.
    dir.write("one.tsr", tsr_text(1, 2, "1 0 0\n", node_coefficients({0.5f, 2.0f, -1.0f})));
    TSR t("one.tsr", dir.path().c_str());
    ASSERT_FALSE(t.malformed()) << t.problem();
    EXPECT_EQ(t.inputs(), 2);
    const float in[] = {0.25f, 0.5f};
    EXPECT_FLOAT_EQ(t.evaluate(in), 0.5f + 0.5f - 0.5f);
}

TEST(Tsr, SplitsSendEqualValuesLeft) {
    TempDir dir;
    // Node 1 tests input 1 against 0.5; node 2 (left) gives 0.1, node 3 (right) 0.9.
    dir.write("split.tsr", tsr_text(3, 1, "1 1 0.5\n2 0 0\n3 0 0\n",
                                   node_coefficients({0, 0}) + node_coefficients({0.1f, 0}) +
                                       node_coefficients({0.9f, 0})));
    TSR t("split.tsr", dir.path().c_str());
    ASSERT_FALSE(t.malformed()) << t.problem();
    // 0.5 at the threshold goes left like 0.2, so equal values take the left child; only 0.51
    // reaches 0.9.
    const float at[] = {0.5f}, above[] = {0.51f}, below[] = {0.2f};
    EXPECT_FLOAT_EQ(t.evaluate(at), 0.1f);
    EXPECT_FLOAT_EQ(t.evaluate(below), 0.1f);
    EXPECT_FLOAT_EQ(t.evaluate(above), 0.9f);
}

TEST(Tsr, MissingKeywordsAndNumbersAreLoggedOnly) {
    TempDir dir;
    // "Knoten" and "Regr" stand where the keywords go and the node is numbered 7: each is logged,
    // yet the model loads. The constant 0.3 with weight 0 gives 0.3 for any input.
    dir.write("loose.tsr", "1\n1\nx\nKnoten\n7 0 0\n\nRegr\n0 W 0.3\n1 W 0\n");
    LogCapture log;
    TSR t("loose.tsr", dir.path().c_str());
    EXPECT_FALSE(t.malformed()) << t.problem();
    const float in[] = {1.0f};
    EXPECT_FLOAT_EQ(t.evaluate(in), 0.3f);
    const std::string text = log.text();
    EXPECT_NE(text.find("TSR: Keyword 'Nodes:' missed\n"), std::string::npos);
    EXPECT_NE(text.find("TSR: Node number mismatch 7 1\n"), std::string::npos);
    EXPECT_NE(text.find("TSR: Keyword 'Regression:' missed\n"), std::string::npos);
}

TEST(Tsr, MalformedFilesLeaveAnEmptyModel) {
    const std::string one = node_coefficients({0.5f, 1.0f});
    // Each text fails a structural check: N = 3 with one node line; one coefficient line where K +
    // 1 = 2 are needed; a split on input 2 with K = 1; a split of node 1 needing node 3 when N is
    // 2; a node line without numbers; a line too long; no counts at all.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"negative node count", tsr_text(-1, 1, "", "")},
        {"huge node count", tsr_text(100000000, 1, "1 0 0\n", one)},
        {"huge input count", tsr_text(1, 1000, "1 0 0\n", one)},
        {"fewer node lines", "3\n1\nx\nNodes:\n1 1 0.5\n"},
        {"coefficients missing", tsr_text(1, 1, "1 0 0\n", "0 W 0.5\n")},
        {"split input beyond K", tsr_text(3, 1, "1 2 0.5\n2 0 0\n3 0 0\n", one + one + one)},
        {"children beyond N", tsr_text(2, 1, "1 1 0.5\n2 0 0\n", one + one)},
        {"node line without numbers", tsr_text(1, 1, "node\n", one)},
        {"over-long line", tsr_text(1, 1, "1 0 0" + std::string(600, ' ') + "\n", one)},
        {"no counts", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("bad.tsr", c.text);
        TSR t("bad.tsr", dir.path().c_str());
        // A failed load leaves the model flagged, empty and with a description of the problem.
        EXPECT_TRUE(t.malformed());
        EXPECT_TRUE(t.empty());
        EXPECT_FALSE(t.problem().empty());
    }
    TempDir dir;
    LogCapture log;
    // A missing file is different: it is only logged and leaves the model empty but not malformed.
    TSR missing("none.tsr", dir.path().c_str());
    EXPECT_TRUE(missing.empty());
    EXPECT_FALSE(missing.malformed());
    EXPECT_NE(log.text().find("Cannot Open " + dir.file("none.tsr") + "\n"), std::string::npos);
}

TEST(DurationTree, ShippedTreeHasItsShape) {
    // Checks the built-in duration table: 181 inner nodes and 182 leaves, leaf durations from 14
    // to 176, questions only on the ten named slots with the given counts. Every child index lies
    // after its parent and inside the table, so a walk from node 0 only moves forward and must end
    // at a leaf.
    const DecisionTable& t = duration_tree_table;
    int inner = 0, leaves = 0;
    std::map<std::string, int> per_slot;
    const std::set<std::string> asked = {"ACAT",    "FACCE", "LANGKURZ", "KONS_ART", "SH_SL",
                                         "FOSO",    "PHR_POS", "PLDISVH", "PLIDS",   "SONR"};
    for (int i = 0; i < t.count; ++i) {
        const DecisionNode& n = t.nodes[i];
        if (n.question == Question::leaf) {
            ++leaves;
            EXPECT_GE(n.leaf, 14.0f);
            EXPECT_LE(n.leaf, 176.0f);
            continue;
        }
        ++inner;
        ++per_slot[duration_tree_slot_names[n.slot]];
        EXPECT_TRUE(asked.count(duration_tree_slot_names[n.slot])) << duration_tree_slot_names[n.slot];
        EXPECT_GT(n.yes, i);
        EXPECT_GT(n.no, i);
        EXPECT_LT(n.yes, t.count);
        EXPECT_LT(n.no, t.count);
        // Slot 1 is ACAT; its below-thresholds lie from 0.9 to 26.5.
        if (n.question == Question::below && n.slot == 1) {
            EXPECT_GE(n.threshold, 0.9f);
            EXPECT_LE(n.threshold, 26.5f);
        }
    }
    EXPECT_EQ(inner, 181);
    EXPECT_EQ(leaves, 182);
    const std::map<std::string, int> expected = {{"ACAT", 64},  {"FACCE", 8},    {"LANGKURZ", 17}, {"KONS_ART", 8},
                                                 {"SH_SL", 4},  {"FOSO", 14},    {"PHR_POS", 20},  {"PLDISVH", 17},
                                                 {"PLIDS", 12}, {"SONR", 17}};
    EXPECT_EQ(per_slot, expected);
    EXPECT_EQ(t.nodes[0].question, Question::equals);
    EXPECT_STREQ(duration_tree_slot_names[t.nodes[0].slot], "KONS_ART");
    EXPECT_STREQ(t.nodes[0].value, "3");
}

TEST(DurationTree, TraceAtDebugLevelTwo) {
    // Root asks KONS_ART = 3; its no side asks ACAT < 21.9.
    const DecisionNode nodes[] = {{Question::equals, 5, "3", 0, 1, 2, 0},
                                  {Question::leaf, 0, "", 0, 0, 0, 40},
                                  {Question::below, 1, "", 21.9f, 3, 4, 0},
                                  {Question::leaf, 0, "", 0, 0, 0, 60},
                                  {Question::leaf, 0, "", 0, 0, 0, 90}};
    const DecisionTable tree{nodes, 5};
    DurationTreeRecord r;
    r.text[5] = "1";
    r.number[1] = 21.9f;
    // debug_level is global, so it is saved here and restored at the end.
    const int saved = debug_level;
    debug_level = 2;
    LogCapture log;
    EXPECT_FLOAT_EQ(duration_tree(r, tree), 90.0f);  // 21.9 is not below 21.9
    // Level 2 logs each question with its answer and no line breaks; level 1 logs nothing.
    EXPECT_EQ(log.text(), "Is KONS_ART = 3? NoIs ACAT < 21.900000? No");
    debug_level = 1;
    r.text[5] = "3";
    LogCapture quiet;
    EXPECT_FLOAT_EQ(duration_tree(r, tree), 40.0f);
    EXPECT_EQ(quiet.text(), "");
    debug_level = 2;
    LogCapture shipped;
    // Without a table the shipped one is used, whose root asks KONS_ART = 3, and r now answers
    // yes.
    duration_tree(r);
    EXPECT_EQ(shipped.text().rfind("Is KONS_ART = 3? Yes", 0), 0u) << shipped.text();
    debug_level = saved;
}

}  // namespace
