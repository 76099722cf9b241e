// The prominence decision tree: its shape, the leaves it is known by, its
// trace, and the syllable module's step that uses it.
#include "wagonprom.h"

#include "diag.h"
#include "sentence_lists.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

ProminenceFeatures record(const char* wakzent, const char* laut, const char* wsylc, const char* facce,
                          const char* wortart, const char* wsylp = "1", const char* pacce = "1") {
    ProminenceFeatures f;
    f.text[1] = wakzent;
    f.text[2] = laut;
    f.text[3] = wsylc;
    f.text[4] = wsylp;
    f.text[7] = "1";
    f.text[8] = facce;
    f.text[9] = pacce;
    f.text[12] = wortart;
    return f;
}

TEST(Wagonprom, ShippedTreeHasItsShape) {
    const DecisionTable& t = prominence_tree_table;
    int inner = 0, leaves = 0;
    float low = 1e9f, high = -1e9f;
    const std::set<std::string> asked = {"WAKZENT", "LAUT", "WSYLC", "WSYLP", "FACCE", "PACCE", "WORTART"};
    for (int i = 0; i < t.count; ++i) {
        const DecisionNode& n = t.nodes[i];
        if (n.question == Question::leaf) {
            ++leaves;
            low = std::min(low, n.leaf);
            high = std::max(high, n.leaf);
            continue;
        }
        ++inner;
        EXPECT_EQ(n.question, Question::equals);
        EXPECT_TRUE(asked.count(prominence_slot_names[n.slot])) << n.slot;
        EXPECT_GT(n.yes, i);
        EXPECT_GT(n.no, i);
    }
    EXPECT_EQ(inner, 71);
    EXPECT_EQ(leaves, 72);
    EXPECT_FLOAT_EQ(low, 2.08f);
    EXPECT_FLOAT_EQ(high, 24.3226f);
    // The root and the questions after it.
    const DecisionNode& root = t.nodes[0];
    EXPECT_STREQ(prominence_slot_names[root.slot], "WAKZENT");
    EXPECT_STREQ(root.value, "0");
    EXPECT_STREQ(prominence_slot_names[t.nodes[root.yes].slot], "LAUT");
    EXPECT_STREQ(t.nodes[root.yes].value, "@");
    EXPECT_STREQ(prominence_slot_names[t.nodes[root.no].slot], "WSYLC");
    EXPECT_STREQ(t.nodes[root.no].value, "1");
    // The highest leaf lies on the root's "No" side.
    bool top_on_no_side = false;
    std::vector<int> stack{root.no};
    while (!stack.empty()) {
        const DecisionNode& n = t.nodes[stack.back()];
        stack.pop_back();
        if (n.question == Question::leaf)
            top_on_no_side |= n.leaf == 24.3226f;
        else
            stack.insert(stack.end(), {n.yes, n.no});
    }
    EXPECT_TRUE(top_on_no_side);
}

TEST(Wagonprom, KnownLeaves) {
    const struct {
        ProminenceFeatures f;
        float expected;
    } cases[] = {
        {record("0", "@", "2", "0", "20"), 3.52308f},
        {record("0", "@", "2", "0", "7"), 4.635f},
        {record("0", "@", "3", "0", "5"), 4.635f},  // "5" is asked by no question
        {record("1", "a:", "1", "0", "7"), 22.2875f},
        {record("0", "U", "2", "1", "8"), 2.08f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Wagonprom(c.f), c.expected) << c.f.text[2] << " " << c.f.text[12];
}

TEST(Wagonprom, TraceAboveDebugLevelOne) {
    const int saved = debug_level;
    debug_level = 2;
    LogCapture log;
    // A sound the tree does not know answers "No" to every LAUT question.
    Wagonprom(record("0", "xx", "2", "1", "7"));
    const std::string text = log.text();
    EXPECT_EQ(text.rfind("Is WAKZENT = 0? YesIs LAUT = @? No", 0), 0u) << text;
    EXPECT_EQ(text.find("LAUT = xx"), std::string::npos);
    EXPECT_EQ(text.find("LAUT = U? Yes"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    debug_level = 1;
    LogCapture quiet;
    Wagonprom(record("0", "@", "2", "0", "7"));
    EXPECT_EQ(quiet.text(), "");
    debug_level = saved;
}

TEST(Wagonprom, CartProminenceTruncatesTheTreeValue) {
    // "{WordClass:NOM" then a two-syllable word "#ha:|b@" whose second syllable has a schwa;
    // WAKZENT 0, LAUT @, FACCE 0 (no syllable follows), WORTART 7: 4.635 becomes 4.
    Syllablelist l;
    l.append("SATZ", "02", "PGR", 0, 2, 0, 1);
    l.append("{WordClass:NOM", "", "COM", 0, 0, 0, 0);
    l.append("#ha:", "H", "SIL", 0, 0, 1, 20);
    l.append("b@", "-", "SIL", 0, 0, 0, 3);
    l.append("SATZ", "02", "PGR", 0, 2, 0, 8);
    l.cart_prominence(Wagonprom);
    EXPECT_EQ(l.at(4)->prominence, 4);
    EXPECT_GE(l.at(3)->prominence, 2);
    EXPECT_LE(l.at(3)->prominence, 24);
}

}  // namespace
