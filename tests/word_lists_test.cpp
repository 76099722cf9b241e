// The readable word lists of the lexical transcription: the list format, the
// two shipped lists as the engine takes them, and a missing or broken file.
#include "lexical_lists.h"
#include "test_support.h"
#include "word_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parsing drops '#' comments, blank lines and leading spaces and splits each entry on whitespace.
// Sections keep their entries in file order, and Words returns only the first field of each entry.
TEST(WordLists, SectionsHoldTheirEntriesInFileOrder) {
    WordLists lists;
    std::string error;
    // "ion\t0  # Nation" yields the fields ion and 0, and "  ieren 1" yields ieren and 1, so
    // [endings] has two entries.
    ASSERT_TRUE(lists.Parse("# head\n\n[endings]\nion\t0  # Nation\n  ieren 1\n[words]\nder\n#x\ndie\n", "t.lst",
                            error))
        << error;
    ASSERT_EQ(lists.Section("endings").size(), 2u);
    EXPECT_EQ(lists.Section("endings")[1], (WordLists::Entry{"ieren", "1"}));
    EXPECT_EQ(lists.Words("words"), (std::vector<std::string>{"der", "die"}));
    EXPECT_TRUE(lists.Section("none").empty());
    EXPECT_EQ(lists.Names(), (std::vector<std::string>{"endings", "words"}));
    EXPECT_TRUE(lists.Require("endings", 2, error));
    // Require fails on the first entry that has fewer fields than asked, and it names the file,
    // the section and that entry's word in the error.
    EXPECT_FALSE(lists.Require("words", 2, error));
    EXPECT_EQ(error, "t.lst: [words] \"der\" needs 2 fields");
    EXPECT_FALSE(lists.Require("none", 1, error));
    EXPECT_EQ(error, "t.lst: section [none] missing");
}

// Each error names the file and the 1-based line. A name with no closing bracket, text after the
// bracket, or an empty name all get the same message.
TEST(WordLists, MalformedFilesNameTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"der\n[words]\n", "t.lst:1: entry before the first section"},
        {"[a]\nx\n[a]\n", "t.lst:3: section [a] named twice"},
        {"[a\n", "t.lst:1: a section is named as \"[name]\""},
        {"[a] b\n", "t.lst:1: a section is named as \"[name]\""},
        {"[]\n", "t.lst:1: a section is named as \"[name]\""},
    };
    for (const auto& c : cases) {
        WordLists lists;
        std::string error;
        EXPECT_FALSE(lists.Parse(c.text, "t.lst", error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// Loads the shipped lists from the data directory and expects every section the engine reads to
// hold at least one entry.
TEST(LexicalLists, ShippedListsAreComplete) {
    LoanStress loans;
    ASSERT_TRUE(load_lexical_list(KELVARA_DATA_DIR, loans));
    EXPECT_FALSE(loans.stressed.empty());
    EXPECT_FALSE(loans.native.empty());
    EXPECT_FALSE(loans.long_i.empty());
    EXPECT_FALSE(loans.full_e.empty());
    EXPECT_FALSE(loans.zu_adverbs.empty());
    EXPECT_FALSE(loans.prefixes.empty());
    CompoundLists compounds;
    ASSERT_TRUE(load_lexical_list(KELVARA_DATA_DIR, compounds));
    EXPECT_FALSE(compounds.endings.empty());
    EXPECT_FALSE(compounds.no_part.empty());
    EXPECT_FALSE(compounds.no_first.empty());
    EXPECT_FALSE(compounds.short_heads.empty());
    EXPECT_FALSE(compounds.prefixes.empty());
    // The length of the longest entry in the compound prefix list.
    EXPECT_EQ(compounds.longest_prefix, 5u);  // inter
    Homographs homographs;
    ASSERT_TRUE(load_lexical_list(KELVARA_DATA_DIR, homographs));
    // Homographs pick a reading by the word before (ReadingAfter) or by the word after
    // (ReadingBefore); DecidedByNext is true only for words that are read by their next word.
    ASSERT_NE(homographs.ReadingAfter("Band", "eine"), nullptr);
    EXPECT_EQ(*homographs.ReadingAfter("Band", "eine"), "bEnt");
    EXPECT_EQ(homographs.ReadingAfter("Band", "das"), nullptr);
    ASSERT_NE(homographs.ReadingBefore("Tenor", "des"), nullptr);
    EXPECT_EQ(*homographs.ReadingBefore("Tenor", "des"), "'te:no:6");
    EXPECT_TRUE(homographs.DecidedByNext("Tenor"));
    EXPECT_FALSE(homographs.DecidedByNext("Band"));
}

// A broken list is reported and leaves the lists empty: the words are then
// read without them, and nothing of a half-read file stays.
TEST(LexicalLists, MissingOrMalformedFilesLeaveEmptyListsAndSaySo) {
    const struct {
        const char* text;  // none: the file is missing
        const char* problem;
    } cases[] = {
        {nullptr, "missing or unreadable"},
        {"[stressed]\nion 0\n", "section [native] missing"},
        {"[stressed]\nion x\n[native]\n[long-i]\n[full-e]\n[zu-adverbs]\n[prefixes]\n",
         "[stressed] \"ion\" needs a syllable count 0 to 9 or L"},
        {"[stressed]\nion\n", "[stressed] \"ion\" needs 2 fields"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // A case without text writes no file, so the loader sees it missing.
        if (c.text) dir.write(LoanStress::kFile, c.text);
        LoanStress loans;
        // Filled beforehand, so the check below shows that a failed load also clears what the
        // lists held before.
        loans.native = {"left over"};
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load_lexical_list(dir.path(), loans));
        const std::string said = testing::internal::GetCapturedStderr();
        // The warning goes to stderr and names the full path of the ignored file.
        EXPECT_NE(said.find("kelvara: ignoring " + dir.file(LoanStress::kFile)), std::string::npos) << said;
        EXPECT_NE(said.find(c.problem), std::string::npos) << said;
        EXPECT_TRUE(loans.stressed.empty() && loans.native.empty() && loans.prefixes.empty());
    }
}

}  // namespace
