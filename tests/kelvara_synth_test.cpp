/*
 * Runs the synthesizer binary end to end, and in one test the main kelvara binary beside it, each
 * as a shell command. A `PrivateHome` is in use; `use_voice` writes its ".kelvararc" so INVPATH
 * names a `SyntheticVoice` directory, and it must run before the synthesizer is called. The tests
 * cover a missing inventory, the WAV, AU, VOC and bare-sample outputs, refused input and output,
 * matching exit statuses, an unknown voice, output that is also the input, character devices, and
 * how a signal leaves the output file.
 */
#include "byte_fields.h"
#include "synthetic_voice.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Contains two non-ASCII bytes, a question, an exclamation and a clock time.
const char kProse[] =
    "Am Abend kam sie nach Hause. Die Mama wartete schon, und alle freuten sich \xFC"
    "ber den langen Brief aus Hamburg! Wie sp\xE4t ist es? Es ist 17:30 Uhr, sagte sie.\n";

// The binary's path is single-quoted, and the data directory literal is joined into the option
// string at compile time. `args` is appended as it is, so callers quote their own paths.
std::string synth(const std::string& args) {
    return std::string("'") + KELVARA_SYNTH_BINARY + "' -p '" KELVARA_DATA_DIR "' " + args;
}

class KelvaraSynth : public testing::Test {
protected:
    void use_voice() { home.write(".kelvararc", "INVPATH=" + voice.path() + "\n"); }

    PrivateHome home;
    SyntheticVoice voice;
    TempDir temp;
};

TEST_F(KelvaraSynth, WithoutAnInventoryNamesTheMissingFile) {
    // A voice directory with the voices' models but without inventories (the
    // build's own has them when mbrola and its voices are installed).
    TempDir empty;
    // Copies only the voices' .dur, .int, .amp and .prt models, so every inventory is missing.
    ASSERT_EQ(run_command("cp " KELVARA_DATA_DIR "voices/*.dur " KELVARA_DATA_DIR "voices/*.int " KELVARA_DATA_DIR
                          "voices/*.amp " KELVARA_DATA_DIR "voices/*.prt '" + empty.path() + "'").status, 0);
    home.write(".kelvararc", "INVPATH=" + empty.path() + "\n");
    const CommandResult r = run_command("echo Hallo | " + synth("-o '" + temp.file("x.wav") + "'") + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("female.ind is missing"), std::string::npos) << r.out;
    // Exactly one line of output, the missing-file message.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    const CommandResult m = run_command("echo Hallo | " + synth("-m -o -") + " 2>&1");
    // With `-m` the male inventory is named with the directory's full path.
    EXPECT_NE(m.out.find(empty.path() + "male.ind is missing"), std::string::npos) << m.out;
}

TEST_F(KelvaraSynth, RendersProseInEveryContainer) {
    use_voice();
    temp.write("prose.txt", kProse);
    const CommandResult wav = run_command(synth("-i '" + temp.file("prose.txt") + "' -o '" + temp.file("p.wav") + "'"));
    EXPECT_EQ(wav.status, 0);
    const std::string w = read_file(temp.file("p.wav"));
    ASSERT_GT(w.size(), 44u + 16000u);
    EXPECT_EQ(w.substr(0, 4), "RIFF");
    // The data size field at offset 40 equals the file size minus the 44-byte header.
    EXPECT_EQ(at_le(w, 40, 4), w.size() - 44);
    // The same text from standard input, as AU, VOC and bare samples.
    for (const char* name : {"p.au", "p.voc", "p.raw"}) {
        const CommandResult r = run_command("'" + std::string("cat' '") + temp.file("prose.txt") + "' | " +
                                            synth("-o '" + temp.file(name) + "'"));
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_GT(read_file(temp.file(name)).size(), 16000u) << name;
    }
    EXPECT_EQ(read_file(temp.file("p.au")).substr(0, 4), ".snd");
    EXPECT_EQ(read_file(temp.file("p.voc")).substr(0, 19), "Creative Voice File");
    const std::string raw = read_file(temp.file("p.raw"));
    EXPECT_EQ(raw.size() % 2, 0u);
    // The VOC file is exactly 43 bytes longer than the bare samples.
    EXPECT_EQ(raw.size(), read_file(temp.file("p.voc")).size() - 43);
    // Standard output gets the bare samples.
    const CommandResult out = run_command("cat '" + temp.file("prose.txt") + "' | " + synth(""));
    EXPECT_EQ(out.out, raw);
}

TEST_F(KelvaraSynth, RefusesUnreadableInputAndUncreatableOutput) {
    use_voice();
    EXPECT_EQ(run_command(synth("-i '" + temp.file("none.txt") + "' 2>/dev/null")).status, 1);
    EXPECT_EQ(run_command("echo Mama | " + synth("-o '" + temp.file("no/dir/x.wav") + "' 2>/dev/null")).status, 1);
    EXPECT_EQ(run_command(synth("-v")).out, "This is kelvara-synth Version 0.94\n");
}

// Both programs on the same input: the same status, and status 1 only with
// a message. Empty text is no failure.
TEST_F(KelvaraSynth, BothProgramsExitAlike) {
    use_voice();
    struct Case {
        const char* text;
        int status;
    };
    // The last case switches to a voice that does not exist and still has to exit 0.
    const Case cases[] = {{"", 0}, {".", 0}, {"Mama.\n", 0}, {"{Voice:nichtda} Mama. Mama.\n", 0}};
    for (const Case& c : cases) {
        temp.write("in.txt", c.text);
        const std::string in = "'" + temp.file("in.txt") + "'";
        for (const std::string& route : {"-i " + in, "< " + in}) {
            const std::string kelvara =
                std::string("'") + KELVARA_BINARY + "' -p '" KELVARA_DATA_DIR "' " + route + " > /dev/null";
            const std::string wave = synth(route + " -o '" + temp.file("x.wav") + "'");
            const CommandResult k = run_command(kelvara + " 2>&1");
            const CommandResult s = run_command(wave + " 2>&1");
            EXPECT_EQ(s.status, c.status) << c.text << route << s.out;
            EXPECT_EQ(k.status, s.status) << c.text << route << k.out;
        }
    }
}

// A voice that is not there leaves the voice in use speaking.
TEST_F(KelvaraSynth, AMissingVoiceKeepsTheVoiceInUse) {
    use_voice();
    auto seconds = [&](const std::string& text) {
        temp.write("in.txt", text);
        const CommandResult r =
            run_command(synth("-i '" + temp.file("in.txt") + "' -o '" + temp.file("v.wav") + "' 2>&1"));
        EXPECT_EQ(r.status, 0) << r.out;
        // Duration in seconds at 32000 bytes per second after the 44-byte header.
        return std::make_pair((read_file(temp.file("v.wav")).size() - 44) / 32000.0, r.out);
    };
    const auto plain = seconds("Mama. Mama am Mama.\n");
    const auto changed = seconds("{Voice:nichtda} Mama. Mama am Mama.\n");
    EXPECT_NEAR(changed.first, plain.first, 0.02 * plain.first);
    EXPECT_NE(changed.second.find("no voice nichtda"), std::string::npos) << changed.second;
}

TEST_F(KelvaraSynth, RefusesAClosedStandardOutput) {
    use_voice();
    // The order matters: standard error is first joined to the captured pipe, and only then is
    // standard output closed.
    const CommandResult r = run_command("echo Mama | " + synth("") + " 2>&1 >&-");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("standard output is closed"), std::string::npos) << r.out;
    // A named output still works without standard output.
    EXPECT_EQ(run_command("echo Mama | " + synth("-o '" + temp.file("m.wav") + "'") + " >&-").status, 0);
    EXPECT_GT(read_file(temp.file("m.wav")).size(), 44u + 3200u);
}

TEST_F(KelvaraSynth, KeepsAnInputThatIsAlsoTheOutput) {
    use_voice();
    temp.write("x.wav", "Mama am Mama.\n");
    // `y.wav` is a symlink to the input, so the output must be recognised as the input under
    // either name.
    ASSERT_EQ(symlink(temp.file("x.wav").c_str(), temp.file("y.wav").c_str()), 0);
    for (const char* out : {"x.wav", "y.wav"}) {
        const CommandResult r =
            run_command(synth("-i '" + temp.file("x.wav") + "' -o '" + temp.file(out) + "' 2>&1"));
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_NE(r.out.find("is the input file"), std::string::npos) << r.out;
        EXPECT_EQ(read_file(temp.file("x.wav")), "Mama am Mama.\n") << out;
    }
}

TEST_F(KelvaraSynth, WritesToACharacterDevice) {
    use_voice();
    // Each name is a symlink to /dev/null carrying a container's extension; the run must succeed
    // without any message.
    for (const char* name : {"null.wav", "null.wav.voc", "null.wav.au"}) {
        ASSERT_EQ(symlink("/dev/null", temp.file(name).c_str()), 0);
        const CommandResult r = run_command("echo Mama | " + synth("-o '" + temp.file(name) + "'") + " 2>&1");
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, "") << name;
    }
}

// A run ended by a signal leaves a header that fits the samples written,
// and no temporary file.
TEST_F(KelvaraSynth, ASignalCompletesTheHeaderAndCleansUp) {
    use_voice();
    std::string text;
    for (int i = 0; i < 40; ++i) text += "Mama am Mama, am Mama.\n";
    const std::pair<int, const char*> runs[] = {
        {SIGTERM, "s.wav"}, {SIGINT, "s.au"}, {SIGHUP, "s.voc"}, {SIGQUIT, "s.wav"}, {SIGUSR1, "s.voc"}};
    for (const auto& run : runs) {
        const int signal = run.first;
        const std::string out = temp.file(run.second);
        // Removed first so that the size poll below only sees this run's output.
        unlink(out.c_str());
        // Standard input stays open, so the run is still going when the
        // signal comes; the signals are not ignored as in a background job.
        int feed[2];
        ASSERT_EQ(pipe(feed), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(feed[0], 0);
            close(feed[0]);
            close(feed[1]);
            for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1}) std::signal(s, SIG_DFL);
            execl(KELVARA_SYNTH_BINARY, KELVARA_SYNTH_BINARY, "-p", KELVARA_DATA_DIR, "-o", out.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only if `execl` fails.
            _exit(127);
        }
        close(feed[0]);
        // The pipe's write end stays open, so the synthesizer keeps waiting for more input.
        ASSERT_EQ(write(feed[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        struct stat st {};
        // Polls every 25 ms, up to 10 s, until the output passes 20000 bytes.
        for (int i = 0; i < 400 && !(stat(out.c_str(), &st) == 0 && st.st_size > 20000); ++i) usleep(25000);
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        close(feed[1]);
        // The process has to die by the very signal it was sent.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        const std::string w = read_file(out);
        ASSERT_GT(w.size(), 20000u) << signal;
        if (run.second == std::string("s.wav")) {
            // The RIFF size at offset 4 covers everything after the first 8 bytes; the data size
            // at 40 covers everything after 44.
            EXPECT_EQ(at_le(w, 4, 4), w.size() - 8) << signal;
            EXPECT_EQ(at_le(w, 40, 4), w.size() - 44) << signal;
        } else if (run.second == std::string("s.au")) {
            // The AU data size is big-endian at offset 8, after a 32-byte header.
            EXPECT_EQ(at_be32(w, 8), w.size() - 32) << signal;
        } else {
            // The VOC block length at offset 27 is 3 bytes and counts from byte 30 up to, but not
            // including, the final zero byte.
            EXPECT_EQ(at_le(w, 27, 3), w.size() - 1 - 30) << signal;
            EXPECT_EQ(w.back(), '\0') << signal;
        }
        // Any /tmp entry named by the child's pid followed by a letter or dot counts as a leftover
        // temporary file.
        const std::string left = run_command("ls /tmp/ | grep '^" + std::to_string(pid) + "[a-z.]'").out;
        EXPECT_EQ(left, "") << signal;
    }
}

}  // namespace
