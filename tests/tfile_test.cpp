/*
 * Tests TFile: how a name splits into directory, base and extension, what each operation returns
 * on a file that never opened, a write-then-read round trip with seeking, and how copies of an
 * open TFile share one stream. Files that are really written live in a TempDir of each test's own.
 */
#include "test_support.h"
#include "tfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct SplitCase {
    const char* name;
    const char* directory;
    const char* base;
    const char* extension;
};

TEST(TFile, SplitsNames) {
    // The directory keeps its trailing slash and the extension keeps its dot; only the last slash
    // splits, so the dot in "a.b/" makes no extension. FullName gives back each name unchanged.
    const SplitCase cases[] = {
        {"a/b/c.flx", "a/b/", "c", ".flx"},
        {"a.b/c", "a.b/", "c", ""},
        {"plain", "", "plain", ""},
        {"name.", "", "name", "."},
        {"/abs/dir/", "/abs/dir/", "", ""},
        {"", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        TFile f(c.name);
        EXPECT_EQ(f.Directory(), c.directory) << c.name;
        EXPECT_EQ(f.Base(), c.base) << c.name;
        EXPECT_EQ(f.Extension(), c.extension) << c.name;
        EXPECT_EQ(f.FullName(), c.name);
    }
    EXPECT_TRUE(TFile("/abs/dir/").IsDirectory());
    EXPECT_TRUE(TFile("/x").IsAbsolute());
    EXPECT_TRUE(TFile("").IsRelative());
}

TEST(TFile, ClosedFileGivesNotOpenResults) {
    // The path cannot be opened, so every later call sees a closed file: reads and writes give 0,
    // -1 or null, Eof reports true and Close still succeeds.
    TFile f("/nonexistent/x");
    char buf[8];
    long l = 0;
    std::string s;
    EXPECT_FALSE(f.OpenRead('x'));
    EXPECT_FALSE(f.OpenRead('t'));
    EXPECT_EQ(f.Read(buf, 1, 8), 0u);
    EXPECT_EQ(f.Write(buf, 1, 8), 0u);
    EXPECT_EQ(f.Printf("%d", 1), 0);
    EXPECT_EQ(f.Puts("x"), -1);
    EXPECT_EQ(f.Gets(buf, 8), nullptr);
    EXPECT_EQ(f.ReadLong(l), 0);
    EXPECT_EQ(f.ReadString(s), 0);
    EXPECT_EQ(f.Tell(), -1);
    EXPECT_FALSE(f.Rewind());
    EXPECT_FALSE(f.SeekSet(0));
    EXPECT_TRUE(f.Eof());
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(f.Size(), -1);
    EXPECT_EQ(f.ModTime(), -1);
}

TEST(TFile, WritesReadsAndSeeks) {
    TempDir dir;
    TFile f(dir.file("t.txt"));
    ASSERT_TRUE(f.OpenWrite('b'));
    EXPECT_TRUE(f.OpenWrite('b'));  // already open: no reopening
    f.Printf("%ld %s\n", 42L, "wort");
    ASSERT_TRUE(f.Close());
    ASSERT_TRUE(f.OpenRead('t'));
    long n = 0;
    std::string word;
    // Printf wrote "42 wort\n", so ReadLong and then ReadString take the two fields in turn, each
    // returning 1 here.
    EXPECT_EQ(f.ReadLong(n), 1);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(f.ReadString(word), 1);
    EXPECT_EQ(word, "wort");
    // Seeking to 0 undoes what the two reads consumed, so Gets sees the whole line again.
    EXPECT_TRUE(f.SeekSet(0));
    char buf[16];
    ASSERT_NE(f.Gets(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "42 wort\n");
    EXPECT_TRUE(f.Eof());
    // 8 is the byte count of "42 wort\n", taken while the file is still open.
    EXPECT_EQ(f.Size(), 8);
    EXPECT_GT(f.ModTime(), 0);
}

TEST(TFile, ExistsWhileOpenAfterRemoval) {
    TempDir dir;
    TFile f(dir.file("gone"));
    ASSERT_TRUE(f.OpenWrite('t'));
    // The name is removed while the stream stays open: Exists reports true until Close, then
    // false.
    unlink(dir.file("gone").c_str());
    EXPECT_TRUE(f.Exists());
    f.Close();
    EXPECT_FALSE(f.Exists());
}

TEST(TFile, CopiesShareTheStreamAndCloseItOnce) {
    TempDir dir;
    TFile a(dir.file("s"));
    ASSERT_TRUE(a.OpenWrite('t'));
    {
        // The copy b shares a's open stream; b's writes land in the same file, ahead of a's.
        TFile b(a);
        EXPECT_TRUE(b.IsOpen());
        b.Puts("from b ");
        EXPECT_TRUE(b.Close());
    }
    // The original still writes: the copy's close left the stream to it.
    a.Puts("from a");
    EXPECT_TRUE(a.Close());
    EXPECT_EQ(read_file(dir.file("s")), "from b from a");
}

}  // namespace
