/*
 * Tests the line reader, the line-end stripper and the blank and prefix helpers on in-memory
 * streams from stream_of. Each reading test drains its stream until read_text_line returns false
 * and then closes it.
 */
#include "text_lines.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(TextLines, LinesKeepTheirEndUntilStripped) {
    FILE* f = stream_of("eins\r\nzwei\n\ndrei");
    std::string line;
    // Each piece keeps its own terminator, CR LF included; the empty line comes back as a lone
    // "\n", and the final unterminated "drei" is still returned.
    const char* const expected[] = {"eins\r\n", "zwei\n", "\n", "drei"};
    for (const char* e : expected) {
        ASSERT_TRUE(read_text_line(f, line));
        EXPECT_EQ(line, e);
    }
    EXPECT_FALSE(read_text_line(f, line));
    std::fclose(f);
    std::string crlf = "eins\r\n";
    strip_line_end(crlf);
    EXPECT_EQ(crlf, "eins");
}

TEST(TextLines, ALineEndsEarlyWhereTheCallerSays) {
    FILE* f = stream_of("ab cd\nxyz");
    std::string line;
    // A piece ends after a blank once it holds two characters.
    auto at_blank = [](char c, size_t size) { return c == ' ' && size >= 2; };
    // Once "ab " is cut at its blank, the rest of the line holds no blank and ends at its LF as
    // usual.
    const char* const expected[] = {"ab ", "cd\n", "xyz"};
    for (const char* e : expected) {
        ASSERT_TRUE(read_text_line(f, line, at_blank));
        EXPECT_EQ(line, e);
    }
    EXPECT_FALSE(read_text_line(f, line, at_blank));
    std::fclose(f);
}

TEST(TextLines, OverLongLinesAreReadWholeAndFlagged) {
    FILE* f = stream_of("abcd\nabcde\nabcd");
    std::string line;
    // too_long starts true, so the first check shows that the call clears the flag rather than
    // leaving it alone.
    bool too_long = true;
    ASSERT_TRUE(read_text_line(f, line, 4, too_long));
    EXPECT_FALSE(too_long);  // the LF does not count
    // "abcde" is five characters against a limit of four: the whole line still comes back, only
    // flagged.
    ASSERT_TRUE(read_text_line(f, line, 4, too_long));
    EXPECT_TRUE(too_long);
    EXPECT_EQ(line, "abcde\n");
    ASSERT_TRUE(read_text_line(f, line, 4, too_long));
    EXPECT_FALSE(too_long);
    // At end of stream the call fails and also leaves the flag cleared.
    EXPECT_FALSE(read_text_line(f, line, 4, too_long));
    EXPECT_FALSE(too_long);
    std::fclose(f);
}

TEST(TextLines, BlanksAndPrefixes) {
    // NUL counts as blank; vertical tab, form feed and 0xA0 do not.
    for (int c : {' ', '\t', '\n', '\r', '\0'}) EXPECT_TRUE(is_blank_char(c)) << c;
    for (int c : {int{'\v'}, int{'\f'}, int{'a'}, 0xA0}) EXPECT_FALSE(is_blank_char(c)) << c;
    EXPECT_TRUE(starts_with("{Comment:x", "{Comment:"));
    EXPECT_TRUE(starts_with("abc", ""));
    EXPECT_FALSE(starts_with("{Comm", "{Comment:"));
}

}  // namespace
