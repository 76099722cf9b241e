/*
 * Runs the kelvara binary through a shell and checks exit status, standard output and standard
 * error for option parsing, unusable data files, failing input and output, and fatal ends. Most
 * runs set HOME to a temporary directory, so a ~/.kelvararc found elsewhere cannot overwrite the
 * settings under test. Damaged data is made in a copy of the shipped data directory, never in the
 * original. A command-line fault ends with status 2, a data or file failure with status 1, and
 * success with 0.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

const std::string kBinary = KELVARA_BINARY;

// Compared byte for byte with the output of -h and of --help, so any edit to the program's usage
// text must be made here too.
const char kUsage[] =
    "This is kelvara Version 0.94\n"
    "Usage is \"kelvara -pfmdvioh\"\n"
    "Kelvara reads text from stdin (if no filename is given with the -i option)\n"
    "and writes MBROLA input to stdout (if no filename is given with the -o option)\n"
    "Kelvara reads its global settings from a file \"morvent.cfg\" located in\n"
    "a directory specified by the -p option. If a file \"~/.kelvararc\" is found,\n"
    "its values overwrite those settings, and command line options overwrite the rest.\n"
    "Valid options are:\n"
    "  -p path      - This option specifies the path to the kelvara files. Default\n"
    "                 value is /usr/local/kelvara/data/. The path must end with a separator '/'.\n"
    "  -m | -f      - This variable specifies the voice: m is male, f ist female\n"
    "  -d level     - Level specifies the amount of debugging information (default is 0).\n"
    "                 The higher the number, the more information is given. The debug info\n"
    "                 is written into files located in /tmp.\n"
    "  -v           - Gives the version number and exits.\n"
    "  -i name      - Specifies an input file name or an input text, depending on the mode.\n"
    "  -o name      - Specifies an output file.\n"
    "  -h           - Prints this information.\n"
    "\n";

// Neither run may need data: a nonexistent -p still gives status 0. Given -h and -v together, the
// usage text is printed, not the version line.
TEST(CommandLine, VersionAndUsageBeforeAnyFileIsRead) {
    auto v = run_command(kBinary + " -p /nonexistent/ -v");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "This is kelvara Version 0.94\n");
    auto h = run_command(kBinary + " -h -v");
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, kUsage);
}

// Both a 3000-character path and a 302-character one are refused with status 2. Standard input is
// /dev/null, so a run that went on anyway would end instead of waiting.
TEST(CommandLine, OverlongOptionValuesAreRefused) {
    std::string long_path(3000, 'a');
    auto r = run_command(kBinary + " -p " + long_path + "/ 2>&1 </dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("too long"), std::string::npos);
    std::string path300 = "/" + std::string(300, 'b') + "/";
    r = run_command(kBinary + " -p " + path300 + " 2>&1 </dev/null");
    EXPECT_EQ(r.status, 2);
}

// The empty directory serves as both HOME and data. Nothing may reach standard output, and the
// message joins the directory path and "morvent.cfg" directly.
TEST(CommandLine, MissingConfigurationEndsWithStatusOne) {
    TempDir dir;
    auto r = run_command("HOME=" + dir.path() + " " + kBinary + " -p " + dir.path() + " </dev/null 2>/dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    r = run_command("HOME=" + dir.path() + " " + kBinary + " -p " + dir.path() + " </dev/null 2>&1");
    EXPECT_NE(r.out.find("environment file " + dir.path() + "morvent.cfg not found"), std::string::npos);
}

TEST(CommandLine, UnreadableInputAndUncreatableOutputFail) {
    TempDir dir;
    auto r = run_command(kBinary + " -p " KELVARA_DATA_DIR " -i " + dir.file("missing.txt") + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot read input file"), std::string::npos);
    // The output file lies in subdirectories that do not exist, so it cannot be created.
    r = run_command(kBinary + " -p " KELVARA_DATA_DIR " -o " + dir.file("no/such/out.pho") + " </dev/null 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot create output file"), std::string::npos);
}

TEST(CommandLine, ShippedDataBuildsTheEngine) {
    TempDir home;
    // The shipped data must build the engine and end with status 0 on empty input.
    auto r = run_command("HOME=" + home.path() + " " + kBinary + " -p " KELVARA_DATA_DIR " </dev/null");
    EXPECT_EQ(r.status, 0);
}

// Command lines the program must refuse, with the status and the message on
// standard error (standard output stays empty).
TEST(CommandLine, FaultsGiveAMessageAndAStatus) {
    TempDir dir;
    const std::string p = kBinary + " -p " KELVARA_DATA_DIR;
    dir.write("text.txt", "Hallo Welt. Wie geht es?\nGut.\n");
    const struct {
        std::string command;
        int status;
        std::string message;
    } cases[] = {
        {kBinary + " -x", 2, "unknown option -x\nUsage is \"kelvara -pfmdvioh\""},
        {p + " extra </dev/null", 2, "unexpected operand extra\nUsage is"},
        {p + " -o " + dir.file("o") + " more words </dev/null", 2, "unexpected operand more"},
        {kBinary + " -p", 2, "option -p needs a value"},
        {p + " -i " + dir.path(), 1, "cannot read input file " + dir.path() + ": Is a directory"},
        {"echo Hallo Welt. | " + p + " -o /dev/full", 1, "cannot write /dev/full"},
        {"echo Hallo Welt. | " + p + " >/dev/full", 1, "cannot write standard output"},
        {p + " <" + dir.file("text.txt") + " >/dev/full", 1, "cannot write standard output"},
        {"echo Hallo Welt. | " + p + " >&-", 1, "standard output is closed"},
    };
    for (const auto& c : cases) {
        // Standard error goes to a file and standard output is captured, so each case can check
        // that standard output stays empty. Writes to /dev/full fail, and ">&-" closes standard
        // output before the program starts.
        auto r = run_command("HOME=" + dir.path() + " " + c.command + " 2>" + dir.file("err"));
        EXPECT_EQ(r.status, c.status) << c.command;
        EXPECT_EQ(r.out, "") << c.command;
        EXPECT_NE(read_file(dir.file("err")).find(c.message), std::string::npos)
            << c.command << ": " << read_file(dir.file("err"));
    }
}

// Standard input is spoken in chunks of the sentences that can be read
// without waiting (all of a file, what a pipe's buffer holds): a redirected
// file and a pipe write to standard output what -i and -o write, also
// across the chunks of a text of many sentences.
TEST(CommandLine, StandardInputAndOutputGiveTheNamedFilesMbrolaLines) {
    TempDir dir;
    std::string text;
    // 400 blocks, each seventh with blank lines and an unpunctuated "Ohne Ende", the others with a
    // date. This gives over 200000 bytes of output, which the test takes to span more than one
    // chunk.
    for (int i = 0; i < 400; ++i)
        text += "Der Zug kommt um " + std::to_string(i) + " Uhr\nin Berlin an. Wer f\xE4hrt mit?\n" +
                (i % 7 == 0 ? "\nOhne Ende\n\n" : "Am 3.4.1999 nicht!\n");
    dir.write("text.txt", text);
    const std::string p = "HOME=" + dir.path() + " " + kBinary + " -p " KELVARA_DATA_DIR;
    ASSERT_EQ(run_command(p + " -i " + dir.file("text.txt") + " -o " + dir.file("named.pho")).status, 0);
    const std::string named = read_file(dir.file("named.pho"));
    EXPECT_GT(named.size(), 200000u);  // more than one chunk
    const auto redirected = run_command(p + " <" + dir.file("text.txt"));
    EXPECT_EQ(redirected.status, 0);
    // EXPECT_TRUE on == keeps the huge strings out of a failure message.
    EXPECT_TRUE(redirected.out == named) << "a file on standard input";
    const auto piped = run_command("cat " + dir.file("text.txt") + " | " + p);
    EXPECT_EQ(piped.status, 0);
    EXPECT_TRUE(piped.out == named) << "a pipe";
}

// Collects the distinct lines of a text. Used to compare /tmp listings, where order and repeats do
// not matter.
std::set<std::string> lines_of(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// A fatal end (missing configuration, a malformed rule file) leaves no log
// and no temporary file behind.
TEST(CommandLine, FatalEndsLeaveNoFiles) {
    // Three failing data directories: an empty one, a copy without morvent.scr, and a copy without
    // morvent.scf whose morvent.flx holds no rules.
    TempDir home, empty, no_rules, bad_rules;
    for (const TempDir* d : {&no_rules, &bad_rules})
        ASSERT_EQ(run_command("cp -r '" KELVARA_DATA_DIR ".' '" + d->path() + "'").status, 0);
    ASSERT_EQ(unlink(no_rules.file("morvent.scr").c_str()), 0);
    ASSERT_EQ(unlink(bad_rules.file("morvent.scf").c_str()), 0);
    bad_rules.write("morvent.flx", "no inflection rules\n");
    for (const std::string& dir : {empty.path(), no_rules.path(), bad_rules.path()}) {
        // Files another process left under a process id that is reused now
        // are not this run's: only what is new after the run counts.
        const std::set<std::string> before = lines_of(run_command("ls /tmp/").out);
        // The shell writes its own process id, then execs kelvara, which keeps that id. Any file
        // the run leaves in /tmp is named after it.
        auto r = run_command("echo Hallo. | HOME=" + home.path() + " sh -c 'echo $$ >" + home.file("pid") +
                             "; exec " + kBinary + " -p " + dir + " -o " + home.file("out") + "' 2>/dev/null");
        EXPECT_EQ(r.status, 1) << dir;
        // atoi then to_string drops the trailing newline that echo wrote.
        const std::string pid = std::to_string(std::atoi(read_file(home.file("pid")).c_str()));
        // Only names that start with the id followed by '.' or 'm' are checked, and each must
        // already have been in the listing taken before the run.
        for (const std::string& name : lines_of(run_command("ls /tmp/ | grep '^" + pid + "[.m]'").out))
            EXPECT_TRUE(before.count(name)) << dir << ": left /tmp/" << name;
    }
}

// Data files that are missing, empty or damaged: a required one fails the
// run with status 1, an optional one is named on standard error and the
// speech is what the whole data gives. Each file is named once.
TEST(CommandLine, UnusableDataFilesAreSaid) {
    const std::string sentence = "Hallo Welt, es ist 20 Uhr.";
    const struct {
        const char* file;
        const char* contents;  // nullptr: the file is removed
        int status;
        const char* message;  // on standard error
        const char* also_removed;
    } cases[] = {
        {"morvent.sce", nullptr, 1, "cannot use DATA/morvent.sce: missing or unreadable", nullptr},
        {"morvent.sce", "Haus NOM haUs\n", 1, "cannot use DATA/morvent.sce: most records damaged", nullptr},
        {"voices/female.dur", "", 1, "cannot use DATA/voices/female.dur: cut short in its parameters", nullptr},
        {"voices/female.dur", nullptr, 1, "cannot use DATA/voices/female.dur: missing or unreadable", nullptr},
        {"voices/female.dur", "1\n0\n1\n0.3\n1.4\n30\n1.2\n0\n0\n0\na    99 0.3\n", 1,
         "female.dur: line 11: duration of a beyond any sound's range", nullptr},
        {"voices/female.int", nullptr, 1, "cannot use DATA/voices/female.int: missing or unreadable", nullptr},
        {"voices/female.amp", nullptr, 1, "cannot use DATA/voices/female.amp: missing or unreadable", nullptr},
        {"voices/german.prt", "no tree at all (\n", 1, "cannot use DATA/voices/german.prt", nullptr},
        {"voices/german.prt", nullptr, 1, "cannot use DATA/voices/german.prt: missing or unreadable", nullptr},
        {"morvent.zhl", nullptr, 1, "cannot use DATA/morvent.zhl: missing", nullptr},
        {"morvent.dtm", nullptr, 1, "cannot use DATA/morvent.dtm: missing", nullptr},
        {"morvent.smb", "", 1, "cannot use DATA/morvent.smb: empty", nullptr},
        {"morvent.scr", nullptr, 1, "cannot use DATA/morvent.scr: the letter-to-sound rules are missing", nullptr},
        {"morvent.flx", nullptr, 1, "cannot use DATA/morvent.flx: missing, and so is its compiled form", "morvent.scf"},
        {"imppairs.xxx", nullptr, 1, "cannot use DATA/imppairs.xxx: missing or unreadable", nullptr},
        {"morvent.ppr", nullptr, 1, "cannot use DATA/morvent.ppr: missing or unreadable", nullptr},
        {"morvent.abk", "", 0, "ignoring DATA/morvent.abk: empty", nullptr},
        {"morvent.abk", nullptr, 0, "optional data file DATA/morvent.abk not found; abbreviations are read as written",
         nullptr},
        {"morvent.ehe", nullptr, 0, "optional data file DATA/morvent.ehe not found; units are read as written",
         nullptr},
        {"morvent.ppa", nullptr, 0, "optional data file DATA/morvent.ppa not found", nullptr},
        {"morvalen.sce", nullptr, 0, "optional data file DATA/morvalen.sce not found", nullptr},
        {"vokal.par", nullptr, 0, "optional data file DATA/vokal.par not found", nullptr},
        {"phonnet.net", nullptr, 0, "optional data file DATA/phonnet.net not found", nullptr},
        {"vokale.tsr", nullptr, 0, "optional data file DATA/vokale.tsr not found", nullptr},
    };
    // Holds the shared input file and serves as HOME and error-file location for the run with the
    // whole data.
    TempDir whole;
    // A named input: the preprocessor's files are read too.
    whole.write("in.txt", sentence + "\n");
    auto speak = [&](const std::string& data, const std::string& home) {
        return run_command("HOME=" + home + " " + kBinary + " -i " + whole.file("in.txt") + " -p " + data + " 2>" +
                           home + "err");
    };
    // The run with the whole data gives the output that each status-0 case must match byte for
    // byte.
    const auto expected = speak(KELVARA_DATA_DIR, whole.path());
    ASSERT_EQ(expected.status, 0);
    for (const auto& c : cases) {
        TempDir home, data;
        // Copies the data, then points INVPATH in the copy's morvent.cfg at the copy's voices/.
        // Otherwise the damaged voice files would go unread.
        ASSERT_EQ(run_command("cp -r '" KELVARA_DATA_DIR ".' '" + data.path() + "' && sed -i 's|^INVPATH=.*|INVPATH=" +
                              data.path() + "voices/|' " + data.file("morvent.cfg"))
                      .status,
                  0);
        if (c.contents)
            data.write(c.file, c.contents);
        else
            ASSERT_EQ(unlink(data.file(c.file).c_str()), 0);
        // In the morvent.flx case morvent.scf goes too, so no compiled form is left to fall back
        // on.
        if (c.also_removed) {
            ASSERT_EQ(unlink(data.file(c.also_removed).c_str()), 0);
        }
        std::string message = c.message;
        // Replaces each five-character "DATA/" with the copy's path. With path "P/",
        // "DATA/morvent.sce" becomes "P/morvent.sce".
        for (size_t at; (at = message.find("DATA/")) != std::string::npos;) message.replace(at, 5, data.path());
        SCOPED_TRACE(std::string(c.file) + " " + (c.contents ? c.contents : "(removed)"));
        const auto r = speak(data.path(), home.path());
        EXPECT_EQ(r.status, c.status);
        const std::string err = read_file(home.file("err"));
        const size_t at = err.find(message);
        EXPECT_NE(at, std::string::npos) << err.substr(0, 2000);
        if (at != std::string::npos) {
            // Searching again from at + 1 makes sure the file is named only once.
            EXPECT_EQ(err.find(message, at + 1), std::string::npos) << "said twice: " << err;
        }
        if (c.status == 0) {
            EXPECT_EQ(r.out, expected.out);
        }
    }
}

// Without -p the program reads the data directory of the configured
// install prefix.
TEST(CommandLine, DefaultDataDirectoryIsTheConfiguredPrefixOne) {
    // An installed morvent.cfg would be read without -p and change the outcome, so the test is
    // skipped.
    if (file_exists(KELVARA_INSTALLED_DATA_DIR "morvent.cfg")) GTEST_SKIP() << "kelvara is installed there";
    TempDir home;
    const auto r = run_command("HOME=" + home.path() + " " + kBinary + " </dev/null 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("environment file " KELVARA_INSTALLED_DATA_DIR "morvent.cfg not found"), std::string::npos)
        << r.out;
}

// The command line as users write it.
TEST(CommandLine, ForgivingAndStrictWhereUsersExpectIt) {
    TempDir home;
    const std::string env = "HOME=" + home.path() + " ";
    std::string data = KELVARA_DATA_DIR;
    // Drops the final '/' so the run below gets a data directory without it. It must give the same
    // non-empty speech as the run with the '/'.
    data.pop_back();
    // A data directory without its final '/'.
    const auto with = run_command("echo Hallo. | " + env + kBinary + " -p " KELVARA_DATA_DIR);
    const auto without = run_command("echo Hallo. | " + env + kBinary + " -p " + data);
    EXPECT_EQ(without.status, 0);
    EXPECT_EQ(without.out, with.out);
    EXPECT_FALSE(with.out.empty());
    // --help is -h.
    EXPECT_EQ(run_command(kBinary + " --help").out, kUsage);
    // A debug level must be a number.
    for (const char* level : {"abc", "1x", ""}) {
        const auto r = run_command("echo Hallo. | " + env + kBinary + " -p " KELVARA_DATA_DIR " -d '" + level +
                                   "' 2>&1 >/dev/null");
        EXPECT_EQ(r.status, 2) << level;
        EXPECT_NE(r.out.find("the debug level must be a number"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Usage is"), std::string::npos) << r.out;
    }
    // A missing configuration points at -p.
    const auto r = run_command(env + kBinary + " -p " + home.path() + " </dev/null 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("not found (-p names the data directory)"), std::string::npos) << r.out;
}

}  // namespace
