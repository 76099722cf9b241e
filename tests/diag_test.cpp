/*
 * Tests for the diagnostic helpers: when syndata_error logs and when it exits, counted_fopen and
 * counted_fclose keeping open_file_count and logging by debug_level, file_length,
 * create_private_file, the trace stream, user_message's recoding by locale, and temporary names
 * removed at exit. The tests that change the global debug_level or LANG put them back before they
 * end. The death tests run the fatal call in a forked child, so the parent can then check which
 * files are left.
 */
#include "diag.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

// Levels above 100 print nothing. Level 100 and negative levels each log one line of the form
// shown.
TEST(SyndataError, LevelsAboveHundredAreSilent) {
    TempDir dir;
    LogCapture log;
    syndata_error("ctx", "quiet", 101);
    syndata_error("List_get", "index less than 1", 1000);
    EXPECT_EQ(log.text(), "");
    syndata_error("ctx", "loud", 100);
    syndata_error("ctx", "negative", -1);
    EXPECT_EQ(log.text(),
              "Error during syndata handling (ctx) : loud\n"
              "Error during syndata handling (ctx) : negative\n");
}

// Each call runs in a child process, so its exit(1) ends only that child.
TEST(SyndataErrorDeathTest, LevelsZeroAndOneEndTheProcess) {
    EXPECT_EXIT(syndata_error("Wordlist", "out of heap", 1), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(syndata_error("Wordlist", "out of heap", 0), testing::ExitedWithCode(1), "");
}

TEST(CountedFiles, FailedOpenKeepsCountAndLogsAtLevelZero) {
    TempDir dir;
    LogCapture log;
    // debug_level is global state shared by every test in the process, so it is saved here and
    // restored at the end.
    int saved_level = debug_level;
    debug_level = 0;
    int before = open_file_count;
    // The missing directory makes the open fail. The count must stay put, and the log line starts
    // with the path and the mode.
    EXPECT_EQ(counted_fopen(dir.file("missing/x").c_str(), "r"), nullptr);
    EXPECT_EQ(open_file_count, before);
    EXPECT_NE(log.text().find("Cannot Open " + dir.file("missing/x") + " with r - "), std::string::npos);

    FILE* f = counted_fopen(dir.file("x").c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(open_file_count, before + 1);
    EXPECT_EQ(counted_fclose(f), 0);
    EXPECT_EQ(open_file_count, before);
    debug_level = saved_level;
}

TEST(CountedFiles, OpensAndClosesAreTracedAboveLevelSeven) {
    TempDir dir;
    LogCapture log;
    int saved_level = debug_level;
    // 8 is the first level above seven, the level at which every open and close is traced.
    debug_level = 8;
    FILE* f = counted_fopen(dir.file("x").c_str(), "w");
    counted_fclose(f);
    debug_level = saved_level;
    std::string text = log.text();
    EXPECT_NE(text.find("File " + dir.file("x") + " opened with w ("), std::string::npos);
    EXPECT_NE(text.find("Closing File "), std::string::npos);
}

TEST(FileLength, MeasuresAndKeepsPosition) {
    TempDir dir;
    dir.write("f", "abcdef");
    FILE* f = std::fopen(dir.file("f").c_str(), "r");
    // Reading one byte moves the position to 1. file_length must report 6 and leave the position
    // at 1.
    std::fgetc(f);
    EXPECT_EQ(file_length(f), 6);
    EXPECT_EQ(std::ftell(f), 1);
    std::fclose(f);
}

TEST(PrivateFile, NeverFollowsAPlantedLink) {
    TempDir dir;
    dir.write("victim", "keep me");
    // log is a symlink to victim. The private file must be written at log itself and not through
    // the link.
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("log").c_str()), 0);
    FILE* f = create_private_file(dir.file("log"), 0600);
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(read_file(dir.file("victim")), "keep me");
    EXPECT_EQ(read_file(dir.file("log")), "new");
}

TEST(PrivateFile, ReadBackStreamReadsWhatItWrote) {
    TempDir dir;
    dir.write("tokens", "stale");
    // The trailing true asks for a stream that can also be read. After rewinding, reading returns
    // the five bytes just written.
    FILE* f = create_private_file(dir.file("tokens"), 0600, true);
    ASSERT_NE(f, nullptr);
    std::fputs("fresh", f);
    std::rewind(f);
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer - 1, f), 5u);
    EXPECT_STREQ(buffer, "fresh");
    std::fclose(f);
}

TEST(Trace, DiscardsWhileClosed) {
    TempDir dir;
    trace_stream << "lost";
    EXPECT_FALSE(trace_is_open());
    ASSERT_TRUE(open_trace(dir.file("trace")));
    trace_stream << "kept " << 42;
    close_trace();
    trace_stream << "lost again";
    EXPECT_EQ(read_file(dir.file("trace")), "kept 42");
}

TEST(UserMessage, LatinOneIsWrittenInUtf8WhenTheLocaleAsks) {
    const struct {
        const char* lang;
        const char* text;
        std::string shown;
    } cases[] = {
        {"de_DE.UTF-8", "M\xFCller", "M\xC3\xBCller"},
        {"de_DE.utf8", "Stra\xDF" "e", "Stra\xC3\x9F" "e"},
        {"de_DE.UTF-8", "M\xC3\xBCller", "M\xC3\xBCller"},  // already UTF-8
        {"de_DE.ISO-8859-1", "M\xFCller", "M\xFCller"},
        {"C", "M\xFCller", "M\xFCller"},
    };
    const char* saved = std::getenv("LANG");
    const std::string saved_lang = saved ? saved : "";
    // LC_ALL and LC_CTYPE take precedence over LANG, so they are cleared and LANG alone picks the
    // encoding.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    for (const auto& c : cases) {
        setenv("LANG", c.lang, 1);
        // user_message writes to stderr, which is captured for each case. Text that is already
        // UTF-8 passes through unchanged.
        testing::internal::CaptureStderr();
        user_message("%s\n", c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown + "\n") << c.lang;
    }
    if (saved) setenv("LANG", saved_lang.c_str(), 1); else unsetenv("LANG");
}

TEST(TempNames, ATakenNameIsReplacedByAFreshOne) {
    TempDir dir;
    const std::string free_name = dir.file("free.tmp");
    EXPECT_EQ(usable_temp_name(free_name), free_name);
    // An entry the process cannot remove (here a directory that is not empty).
    const std::string taken = dir.file("taken.tmp");
    // A directory that is not empty cannot be removed, so the name counts as taken. The fresh name
    // begins with it.
    ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
    dir.write("taken.tmp/x", "x");
    const std::string fresh = usable_temp_name(taken);
    EXPECT_NE(fresh, taken);
    EXPECT_EQ(fresh.compare(0, taken.size(), taken), 0);
    FILE* f = create_private_file(fresh, 0600);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST(TempNamesDeathTest, FilesGoAtEveryExit) {
    TempDir dir;
    const std::string a = dir.file("a.tmp"), b = dir.file("b.tmp");
    // b is forgotten before the fatal error, so at exit only a is removed. The parent checks this
    // afterwards.
    EXPECT_EXIT(
        {
            dir.write("a.tmp", "x");
            dir.write("b.tmp", "x");
            remove_at_exit(a);
            remove_at_exit(b);
            forget_at_exit(b);
            syndata_error("ctx", "fatal", 1);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_FALSE(file_exists(a));
    EXPECT_TRUE(file_exists(b));
    // Being killed by SIGTERM also removes the registered file.
    EXPECT_EXIT(
        {
            dir.write("a.tmp", "x");
            remove_at_exit(a);
            raise(SIGTERM);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_FALSE(file_exists(a));
}

}  // namespace
