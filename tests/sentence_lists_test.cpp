/*
 * Tests the list types of sentence_lists.h: Syllablelist with its cursor, its command entries read
 * as options, boundary counts, removal and parsing of keyed text; Soundlist and Proslist access
 * and printing; and parse_decimal. Entries are numbered from 1, and a read outside a list gives a
 * marker entry (prominence -1 with text ERROR, or duration -1) instead of failing.
 */
#include "sentence_lists.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Sets only text, label, kind and prominence; the three numeric arguments between them are always
// 0 here.
void add(Syllablelist& l, const char* text, const char* kind, int prominence = 10, const char* label = "-") {
    l.append(text, label, kind, 0, 0, 0, prominence);
}

}  // namespace

TEST(SyllablelistTest, OptionsAndVoice) {
    Syllablelist l;
    add(l, "SATZ", "PGR", 1, "02");
    EXPECT_EQ(l.get_option("Tree"), nullptr);
    EXPECT_EQ(l.get_voice(), nullptr);
    add(l, "{Tree:first", "COM", 0, "");
    add(l, "#man", "SIL");
    add(l, "{Tree:second", "COM", 0, "");
    add(l, "{UseNet:2", "COM", 0, "");
    add(l, "{Voice:female", "COM", 0, "");
    // The earlier of the two Tree commands answers, and Use matches {UseNet:2 on its three
    // letters, so the character skipped after it is N.
    ASSERT_NE(l.get_option("Tree"), nullptr);
    EXPECT_STREQ(l.get_option("Tree"), "first");
    // Only the name's length is compared, then one more character skipped.
    EXPECT_STREQ(l.get_option("Use"), "et:2");
    EXPECT_STREQ(l.get_option("UseNet"), "2");
    EXPECT_STREQ(l.get_voice(), "female");
    // A command cut short never yields a pointer past its text.
    add(l, "{Optimize", "COM", 0, "");
    EXPECT_STREQ(l.get_option("Optimize"), "");
}

// Several names in one walk give what each get_option gives, and leave the
// cursor where the last one's get_option leaves it.
TEST(SyllablelistTest, OptionsInOneWalkAnswerAsEachAlone) {
    Syllablelist l;
    add(l, "SATZ", "PGR", 1, "02");
    add(l, "{Tree:first", "COM", 0, "");
    add(l, "#man", "SIL");
    add(l, "{Tree:second", "COM", 0, "");
    add(l, "{UseNet:2", "COM", 0, "");
    add(l, "{Optimize", "COM", 0, "");
    add(l, "#a", "SIL");
    const std::vector<std::vector<const char*>> name_sets = {
        {"Tree", "Use", "UseNet", "Optimize"}, {"UseNet", "Missing"}, {"Missing", "Tree"}, {"Tree"}, {"UseNet", "Use"}};
    for (const auto& names : name_sets) {
        std::vector<const char*> values(names.size());
        l.get_options(names.data(), values.data(), names.size());
        // values are compared as pointers, so the batch must point into the same stored text that
        // get_option returns, including for a missing name; the cursor is read before the single
        // lookups move it.
        const int cursor = l.index();
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(values[i], l.get_option(names[i])) << names[i];
        EXPECT_EQ(cursor, l.index()) << names.back();
    }
}

// Counts the entries from the cursor up to the next PGR entry or the end of the list, without
// moving the cursor: from 1, itself a boundary, 0; from 3 only b; from 2 #a and b; from 5 #c and
// d.
TEST(SyllablelistTest, CountToBoundaryEndsWithoutBoundary) {
    Syllablelist l;
    add(l, "SATZ", "PGR", 1);
    add(l, "#a", "SIL");
    add(l, "b", "SIL");
    add(l, "GRUPPE", "PGR", 2);
    add(l, "#c", "SIL");
    add(l, "d", "SIL");
    l.get(1);
    EXPECT_EQ(l.count_to_boundary(), 0);
    l.get(3);
    EXPECT_EQ(l.count_to_boundary(), 1);
    l.get(2);
    EXPECT_EQ(l.count_to_boundary(), 2);
    EXPECT_EQ(l.index(), 2);
    // No boundary follows: the end of the list ends the phrase.
    l.get(5);
    EXPECT_EQ(l.count_to_boundary(), 2);
    l.get(6);
    EXPECT_EQ(l.count_to_boundary(), 1);
    EXPECT_EQ(l.index(), 6);
}

TEST(SyllablelistTest, RemoveMovesLaterEntriesDown) {
    Syllablelist l;
    add(l, "one", "SIL");
    add(l, "two", "SIL");
    add(l, "three", "SIL");
    add(l, "four", "SIL");
    // remove returns the entry that now holds the removed position, here three, not the removed
    // two.
    Syllableinfo now = l.remove(2);
    EXPECT_EQ(now.text, "three");
    EXPECT_EQ(l.count(), 3);
    EXPECT_EQ(l.get(2).text, "three");
    EXPECT_EQ(l.get(3).text, "four");
    EXPECT_EQ(l.get(4).prominence, -1);
    EXPECT_EQ(l.get(4).text, "ERROR");
}

TEST(SoundlistTest, GetGivesStoredRecordAndPrevious) {
    Soundlist s;
    Soundinfo a;
    a.name = "a";
    a.duration = 50;
    s.append(a);
    a.name = "n";
    s.append(a);
    // get hands out a pointer to the stored record, so the write of 77 persists; previous then
    // gives the entry before the one last fetched.
    s.get(2)->duration = 77;
    EXPECT_EQ(s.get(2)->duration, 77);
    EXPECT_EQ(s.previous().name, "a");
    // Outside the list: a scratch end element, the list untouched.
    Soundinfo* none = s.get(5);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->duration, -1);
    none->duration = 3;
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(s.get(1)->duration, 50);
}

TEST(ProslistTest, PrintStopsAtEnd) {
    Proslist p;
    // buf starts zeroed so the empty list reads as an empty string; each value prints with six
    // decimals.
    char buf[256] = {};
    FILE* f = fmemopen(buf, sizeof buf, "w");
    p.print(f);
    std::fclose(f);
    EXPECT_STREQ(buf, "");
    p.append(100, 1, 2, 3, 4);
    f = fmemopen(buf, sizeof buf, "w");
    p.print(f);
    std::fclose(f);
    EXPECT_STREQ(buf, "100.000000 1.000000 2.000000 3.000000 4.000000\n");
}

TEST(SyllablelistTest, ParseReadsKeyedEntries) {
    Syllablelist l;
    const std::string text =
        "ignored before the first entry\n"
        "-PGR\nval: SATZ\npros: 02\nbet: 1\npos 2\n"
        "- SIL\nval:: #tan\npros :H\nbet  20\nunknown: x\n"
        "-:COM\r\nval {Tree:x\r\n"
        "- SIL\nval #a\npros HMELSXYZ\nbet -1\n";
    // An entry opens with a line starting '-' and its kind after spaces or colons; val, pros, bet
    // and pos fill text, label, prominence and sound_count after any mix of spaces and colons. A
    // trailing \r is dropped, unknown keys and text before the first entry are skipped, and
    // first_sound_index stays -1.
    EXPECT_EQ(l.parse(text), 4);
    ASSERT_EQ(l.count(), 4);
    const Syllableinfo e = l.get(1);
    EXPECT_EQ(e.kind, "PGR");
    EXPECT_EQ(e.text, "SATZ");
    EXPECT_EQ(e.label, "02");
    EXPECT_EQ(e.prominence, 1);
    EXPECT_EQ(e.sound_count, 2);
    EXPECT_EQ(e.first_sound_index, -1);
    const Syllableinfo s = l.get(2);
    EXPECT_EQ(s.text, "#tan");
    EXPECT_EQ(s.label, "H");
    EXPECT_EQ(s.prominence, 20);
    EXPECT_EQ(l.get(3).kind, "COM");
    EXPECT_EQ(l.get(3).text, "{Tree:x");
    // A label keeps to its buffer; -1 would end the list's walks.
    EXPECT_EQ(l.get(4).label, "HMELSXY");
    EXPECT_EQ(l.get(4).prominence, 0);
    EXPECT_EQ(l.get(5).prominence, -1);
    EXPECT_EQ(Syllablelist().parse(""), 0);
}

// Numbers are read as strtol reads them, saturated to the int range.
TEST(ParseDecimal, ReadsAsStrtolWithinTheIntRange) {
    // Reading is base 10 throughout, so leading zeros are not octal; one past INT_MAX already
    // saturates, and a lone sign or no digits gives 0.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},          {"7", 7},           {"02", 2},          {"123456789", 123456789},
        {"1234567890", 1234567890},            {"2147483647", 2147483647}, {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},     {"-5", -5},         {"-99999999999", INT_MIN},
        {" 12", 12},       {"+3", 3},          {"12abc", 12},      {"4 5", 4},
        {"", 0},           {"abc", 0},         {"-", 0},           {"000000000012", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text), c.value) << c.text;
    EXPECT_EQ(parse_decimal(nullptr), 0);
}
