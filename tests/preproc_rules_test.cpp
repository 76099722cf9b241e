/*
 * Tests PreprocRuleSet, which reads character classes and then, after a "Rules" line, pattern
 * rules from a file, and answers a token either as name(token) or unchanged. Each test writes its
 * rules through rule_set, which puts class lines before them. It then calls apply with a window
 * string and the offset where the current token starts. The cases pin several behaviours: a
 * pattern must cover the whole blank-closed token, groups repeat, the first matching rule in file
 * order wins, BEFORE/AFTER conditions look at neighbouring words, malformed lines are logged, and
 * the shipped rule file names German tokens.
 */
#include "preproc_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "diag.h"
#include "test_support.h"

namespace {

// Each class line is a one-character key, a colon and its member characters; the patterns below
// use D for digits, P for the colon, T for the full stop and L for lower-case letters.
const char* const kClasses =
    "# classes\n"
    "D : 0123456789\n"
    "P : :\n"
    "T : .\n"
    "L : abcdefghijklmnopqrstuvwxyz\n";

// A rule set read from the classes above and the given rule lines.
std::unique_ptr<PreprocRuleSet> rule_set(const std::string& rules, const char* classes = kClasses) {
    // The set is used after the file is closed and this TempDir is gone, so everything it needs
    // must be read from the stream during construction.
    TempDir dir;
    dir.write("r.ppr", std::string(classes) + "Rules\n" + rules);
    FILE* f = std::fopen(dir.file("r.ppr").c_str(), "r");
    auto set = std::make_unique<PreprocRuleSet>(f);
    std::fclose(f);
    return set;
}

// The rules' answer for the token that follows `before` in a window.
std::string apply(const PreprocRuleSet& set, const std::string& before, const std::string& rest) {
    // The window is before+rest and the offset is before's length, so the token starts right after
    // the older words: before "um " and rest "1:30 " give window "um 1:30 " with offset 3.
    return set.apply(before + rest, before.size());
}

TEST(PreprocRules, PatternsMustCoverTheWholeToken) {
    // D*PDD reads as any digits, a colon and two digits; the token is the text up to the next
    // blank, and every character of it must be consumed.
    auto set = rule_set("D*PDD AS time\n");
    struct {
        const char* before;
        const char* rest;
        const char* expected;
    } cases[] = {
        {"", "12:30 Uhr ", "time(12:30)"},
        {"um ", "1:30 ", "time(1:30)"},
        {"", "12:30h ", "12:30h"},
        {"", ":30 ", ":30"},  // D* needs one digit forward
        {"", "12:3 ", "12:3"},
        {"a b ", "12:30", "12:30"},  // no blank after: the token is not closed
    };
    for (const auto& c : cases) EXPECT_EQ(apply(*set, c.before, c.rest), c.expected) << c.rest;
}

TEST(PreprocRules, GroupsRepeatAndFirstRuleWins) {
    // D[TD] repeats the group point-digit, so 1.2.3 matches; DTD would also fit 1.2 but the
    // earlier rule wins. L*[D] needs the group at least once, so "abc" and "1." match nothing.
    auto set = rule_set(
        "D[TD] AS version\n"
        "DTD AS never_reached\n"
        "L*[D] AS mixture\n");
    EXPECT_EQ(apply(*set, "", "1.2.3 "), "version(1.2.3)");
    EXPECT_EQ(apply(*set, "", "1.2 "), "version(1.2)");
    EXPECT_EQ(apply(*set, "", "1. "), "1.");
    EXPECT_EQ(apply(*set, "", "abc12 "), "mixture(abc12)");
    EXPECT_EQ(apply(*set, "", "abc "), "abc");
}

TEST(PreprocRules, RulesOfEveryFirstElementKeepTheirFileOrder) {
    // Rules are tried by the token's first character: one beginning with a
    // group, one with a repetition and one with an empty group still come
    // in file order with the rules of a plain first class.
    auto set = rule_set(
        "[L]D AS group_first\n"
        "*D AS open_start\n"
        "[]LD AS empty_group\n"
        "LD AS plain\n"
        "DL AS digit_letter\n");
    // "a1" also fits empty_group and plain, but group_first comes earlier in the file; "1" fits *D
    // with no leading class, while "1a" is left for digit_letter because *D cannot cover the
    // trailing letter.
    EXPECT_EQ(apply(*set, "", "a1 "), "group_first(a1)");
    EXPECT_EQ(apply(*set, "", "1 "), "open_start(1)");
    EXPECT_EQ(apply(*set, "", "1a "), "digit_letter(1a)");
    EXPECT_EQ(apply(*set, "", "ab "), "ab");
    EXPECT_EQ(apply(*set, "x ", "a1 "), "group_first(a1)");
}

TEST(PreprocRules, ConditionsLookAtNeighbouringWords) {
    // A quoted list gives words the neighbouring word must be: "Uhr." counts as Uhr, while
    // "Uhrzeit" and "uhr" do not. IN 2 widens AFTER to two words back, so "am x 12" matches but
    // "am x y 12" does not.
    auto set = rule_set(
        "D*PDD BEFORE 'Uhr,h' AS time_before_Uhr\n"
        "DD AFTER 'am,um' IN 2 AS near\n"
        "D AFTER D*P AS after_colon\n"
        "L BEFORE D AS before_digit\n"
        "LL BEFORE 'z,B' IN 2 AS second_word\n");
    struct {
        const char* before;
        const char* rest;
        const char* expected;
    } cases[] = {
        {"", "14:30 Uhr. ", "time_before_Uhr(14:30)"},
        {"", "14:30 h ", "time_before_Uhr(14:30)"},
        {"", "14:30 Uhrzeit ", "14:30"},
        {"", "14:30 uhr ", "14:30"},  // words compare case-sensitively
        {"", "14:30 ", "14:30"},      // no next word
        {"am x ", "12 ", "near(12)"},
        {"um ", "12 ", "near(12)"},
        {"am x y ", "12 ", "12"},
        {"", "12 ", "12"},
        {"abc: ", "5 ", "after_colon(5)"},  // backward D* also takes no digits
        {"12: ", "5 ", "after_colon(5)"},
        {"12 ", "5 ", "5"},
        {"", "5 ", "5"},
        {"", "x 7a ", "before_digit(x)"},
        {"", "x a7 ", "x"},
        {"", "ab z.B. ", "second_word(ab)"},
        {"", "ab y ", "ab"},
    };
    // AFTER D*P is matched against the end of the previous word, so both "abc:" and "12:" qualify.
    // BEFORE D looks at the start of the next word, so "x 7a" matches and "x a7" does not.
    for (const auto& c : cases)
        EXPECT_EQ(apply(*set, c.before, c.rest), c.expected) << c.before << "|" << c.rest;
}

TEST(PreprocRules, MalformedLinesAreLoggedAndNeverMatch) {
    LogCapture log;
    // Besides the four logged messages, the lines include one with an empty name and one with a
    // scope larger than a 64-bit integer holds; the trailing blanks after numeral must not become
    // part of its name.
    auto set = rule_set(
        "DD time\n"
        "DD BEFORE 'Uhr AS open_list\n"
        "DD AFTER [DP] AS group_back\n"
        "DD BEFORE D IN 2 AS wide_scope\n"
        "DD AS  \n"
        "DD AFTER 'x' IN 99999999999999999999 AS huge_scope\n"
        "DD AS numeral   \n");
    // Twelve falls through to numeral, so the line without AS, the empty-named rule, the
    // unterminated list and the backward group never matched ahead of it.
    EXPECT_EQ(apply(*set, "1:2 ", "12 x "), "numeral(12)");
    // The scope above 1 for a class condition is reported, yet the rule stays loaded and matches
    // because the next word starts with a digit.
    EXPECT_EQ(apply(*set, "", "12 3 "), "wide_scope(12)");
    EXPECT_EQ(apply(*set, "x a b c ", "12 "), "huge_scope(12)");
    std::string text = log.text();
    EXPECT_NE(text.find("Keyword AS missing in DD time\n"), std::string::npos);
    EXPECT_NE(text.find("TOKEN Uhr HAS NO END\n"), std::string::npos);
    EXPECT_NE(text.find("DIRECTION -1 NOT SUPPORTED WITH []\n"), std::string::npos);
    EXPECT_NE(text.find("SCOPE > 1 NOT SUPPORTED FOR CATEGORYSTRING\n"), std::string::npos);
}

TEST(PreprocRules, ClassLinesAndFileFormat) {
    auto set = rule_set(
        "XY AS pair\r\n"
        "# a comment\n"
        "\n"
        "Q AS empty_class\n"
        "Z AS no_class\n",
        "X : ab cd\r\n"
        "  Y:\t7\n"
        "X : z\n"
        "Q without colon\n"
        "x\n");
    EXPECT_EQ(apply(*set, "", "a7 "), "pair(a7)");  // a CR line end belongs to no name
    EXPECT_EQ(apply(*set, "", "c7 "), "c7");        // members end at the first blank
    EXPECT_EQ(apply(*set, "", "z7 "), "z7");        // the first class of a key counts
    EXPECT_EQ(apply(*set, "", "Q "), "Q");
    // Comment and blank lines are skipped, and all three rule lines load, even Z, whose key has no
    // class line.
    EXPECT_EQ(set->rule_count(), 3u);
    // A class line without a colon still yields key Q with no members, while the lone "x" yields
    // none. print lists classes in file order, duplicate keys included, and then the rules.
    EXPECT_EQ(set->print(),
              "KEY: X  MEMBERS: ab\n"
              "KEY: Y  MEMBERS: 7\n"
              "KEY: X  MEMBERS: z\n"
              "KEY: Q  MEMBERS: \n"
              "XY  AS pair\n"
              "Q  AS empty_class\n"
              "Z  AS no_class\n");
}

TEST(PreprocRules, PrintShowsConditions) {
    // Each condition prints its words or class, a direction of 1 for BEFORE or -1 for AFTER, and a
    // scope that is 1 unless IN gives another.
    auto set = rule_set("DD BEFORE 'Uhr,h' AFTER D IN 3 AS t\n");
    EXPECT_NE(set->print().find("DD Uhr h DIRECTION 1 SCOPE 1 D DIRECTION -1 SCOPE 3  AS t\n"), std::string::npos);
}

TEST(PreprocRules, NoRulesSectionMeansNoRules) {
    TempDir dir;
    // With no "Rules" line, the "DD AS numeral" line loads no rule.
    dir.write("r.ppr", "D : 0123456789\nDD AS numeral\n");
    FILE* f = std::fopen(dir.file("r.ppr").c_str(), "r");
    PreprocRuleSet set(f);
    std::fclose(f);
    EXPECT_EQ(set.rule_count(), 0u);
    // With no rules, apply returns the token unchanged, also when no blank closes it and on an
    // empty window.
    EXPECT_EQ(set.apply("12 ", 0), "12");
    EXPECT_EQ(set.apply("12", 0), "12");
    EXPECT_EQ(set.apply("", 0), "");
}

TEST(PreprocRules, ShippedRulesReadGermanTokens) {
    FILE* f = std::fopen(KELVARA_DATA_DIR "morvent.ppr", "r");
    ASSERT_NE(f, nullptr);
    PreprocRuleSet set(f);
    std::fclose(f);
    struct {
        const char* before;
        const char* rest;
        const char* expected;
    } cases[] = {
        {"um ", "12:30 Uhr ", "time_before_Uhr(12:30)"},
        {"um ", "9.15 Uhr. ", "time_before_Uhr(9.15)"},
        {"Es ist ", "1:30. ", "time(1:30.)"},
        {"Am ", "24.12.1999 um ", "full_date_flex(24.12.1999)"},
        {"Berlin, ", "24.12.1999 ", "full_date(24.12.1999)"},
        {"seit dem ", "1.1.2000. ", "full_date_flex_before_point(1.1.2000.)"},
        {"Ende ", "1.1.2000. ", "full_date_before_point(1.1.2000.)"},
        {"bis zum ", "3.10. ", "short_date_flex(3.10.)"},
        {"am ", "3. Mai ", "ordinal_dativ(3.)"},
        {"der ", "8. Mai ", "ordinal_fem(8.)"},
        {"ein ", "3. Mal ", "ordinal_neutr(3.)"},
        {"", "24. Dezember ", "ordinal_fem(24.)"},
        {"mit ", "3,50 Euro. ", "money_post(3,50)"},
        {"", "3,- EUR ", "money_no_change(3,-)"},
        {"EUR ", "3,05 ", "money_pre(3,05)"},
        {"Tel. ", "0711/123456 ", "phone_number(0711/123456)"},
        {"", "+49 711 ", "international_phone_prefix(+49)"},
        {"+49 ", "711 ", "single_numbers(711)"},
        {"an ", "a.b@beispiel.de. ", "email(a.b@beispiel.de.)"},
        {"", "http://www.x.de/pfad ", "http_address(http://www.x.de/pfad)"},
        {"", "www.kelvara.com, ", "http_address(www.kelvara.com,)"},
        {"", "Hauptstr. 5 ", "street(Hauptstr.)"},
        {"", "Hauptstr.5a ", "street(Hauptstr.5a)"},
        {"", "3+4=7 ", "arithmetic(3+4=7)"},
        {"50 ", "% ", "percent(%)"},
        {"Version ", "2.0.1 ", "version(2.0.1)"},
        {"Version ", "1.10.12 ", "version(1.10.12)"},
        {"", "A4 ", "number_mixture(A4)"},
        {"", "Haus ", "Haus"},
        {"", "1.234.567 ", "1.234.567"},
        {"", "3,5 ", "3,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set.apply(std::string(c.before) + c.rest, std::string(c.before).size()), c.expected)
            << c.before << "|" << c.rest;
}

}  // namespace

TEST(PreprocRules, RuleFilterHoldsForFewAndManyCharacterGroups) {
    // Character k of 0x80..0xFF is in class i when bit i of k+1 is set: every
    // character differs from every other, 2^bits groups. Up to 64 groups the
    // filter works on group words, beyond on character sets; both must let
    // through exactly the rules that can match.
    for (int bits : {5, 7}) {
        const std::string keys = "ABCDEFGH";
        std::string classes;
        for (int i = 0; i < bits; ++i) {
            classes += keys[static_cast<size_t>(i)];
            classes += " : ";
            // For 5 bits, k runs from 0 to 30; e.g. k=5 gives k+1=6, binary 110, so character 0x85
            // joins classes B and C.
            for (int k = 0; k + 1 < (1 << bits); ++k)
                if ((k + 1) >> i & 1) classes += static_cast<char>(0x80 + k);
            classes += '\n';
        }
        std::string rules;
        for (int i = 0; i < bits; ++i) rules += std::string(1, keys[static_cast<size_t>(i)]) + " AS c" + keys[static_cast<size_t>(i)] + "\n";
        auto set = rule_set(rules, classes.c_str());
        for (int k = 0; k + 1 < (1 << bits); ++k) {
            // Rules are written in key order and the first match wins, so the expected rule is
            // that of the lowest set bit of k+1: for k=5, B and so cB.
            int first = 0;
            while (!((k + 1) >> first & 1)) ++first;
            const std::string token(1, static_cast<char>(0x80 + k));
            EXPECT_EQ(apply(*set, "", token + " "), "c" + std::string(1, keys[static_cast<size_t>(first)]) + "(" + token + ")")
                << bits << " bits, character " << k;
        }
        // "z" belongs to no class, so it must pass unchanged in both filter modes.
        EXPECT_EQ(apply(*set, "", "z "), "z") << bits << " bits";
    }
}
