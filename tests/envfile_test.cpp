/*
 * Tests Envfile. parse turns text into KEY=value lines, honouring host sections, a last line
 * without a newline, CRLF endings and over-long lines. A file loaded from a directory answers get,
 * and write saves its lines with set values replaced. A missing file exits the process.
 */
#include "envfile.h"
#include "test_support.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Returns the value of the first line that starts with key followed directly by '=', or an empty
// string; a space before '=' therefore does not match.
std::string lookup(const std::vector<std::string>& lines, const char* key) {
    size_t k = std::strlen(key);
    for (const std::string& l : lines)
        if (l.size() > k && l[k] == '=' && l.compare(0, k, key) == 0) return l.substr(k + 1);
    return "";
}

TEST(Envfile, ParsesKeysValuesAndComments) {
    auto lines = Envfile::parse("# comment\nA=b=c\nUSENET = 1\nX=1\nX=2\n\n", nullptr);
    EXPECT_EQ(lookup(lines, "A"), "b=c");
    EXPECT_EQ(lookup(lines, "USENET"), "");
    EXPECT_EQ(lookup(lines, "X"), "1");
}

TEST(Envfile, HostSections) {
    const std::string text =
        "ALL=1\n"
        "Hosts: alpha beta\n"
        "ONLY=ab\n"
        "Hosts: *\n"
        "BACK=1\n";
    auto none = Envfile::parse(text, nullptr);
    EXPECT_EQ(lookup(none, "ALL"), "1");
    // Without a host name, lines after a Hosts list are not kept until "Hosts: *" opens the
    // section to every host again.
    EXPECT_EQ(lookup(none, "ONLY"), "");
    EXPECT_EQ(lookup(none, "BACK"), "1");
    auto beta = Envfile::parse(text, "beta");
    EXPECT_EQ(lookup(beta, "ONLY"), "ab");
    auto gamma = Envfile::parse(text, "gamma");
    EXPECT_EQ(lookup(gamma, "ONLY"), "");
}

TEST(Envfile, LastLineWithoutNewlineKeepsItsText) {
    auto lines = Envfile::parse("INVPATH=/voices/", nullptr);
    EXPECT_EQ(lookup(lines, "INVPATH"), "/voices/");
    auto dos = Envfile::parse("A=x\r\n", nullptr);
    EXPECT_EQ(lookup(dos, "A"), "x");
}

TEST(Envfile, LongLinesAreSplit) {
    std::string value(600, 'v');
    auto lines = Envfile::parse("K=" + value + "\n", nullptr);
    ASSERT_EQ(lines.size(), 2u);
    // The 602-character line comes back as two entries, the first 510 characters long.
    EXPECT_EQ(lines[0].size(), 510u);
}

TEST(Envfile, ReadsAFileAndWritesItBack) {
    TempDir dir;
    dir.write("c.cfg", "K=v\nL=w\n");
    Envfile env(dir.path(), "c.cfg");
    EXPECT_STREQ(env.get("K"), "v");
    EXPECT_STREQ(env.get("none"), "");
    env.set("L", "z");
    env.set("M", "new");  // no line for M: nothing added
    env.write(dir.file("out.cfg").c_str());
    EXPECT_EQ(read_file(dir.file("out.cfg")), "K=v\nL=z\n");
}

TEST(EnvfileDeathTest, MissingFileEndsTheProcess) {
    EXPECT_EXIT(Envfile("/nonexistent/", "morvent.cfg"), testing::ExitedWithCode(1), "");
}

}  // namespace
