#include "byte_fields.h"
#include "synthetic_voice.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

const char kProse[] =
    "Am Abend kam sie nach Hause. Die Mama wartete schon, und alle freuten sich \xFC"
    "ber den langen Brief aus Hamburg! Wie sp\xE4t ist es? Es ist 17:30 Uhr, sagte sie.\n";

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
    ASSERT_EQ(run_command("cp " KELVARA_DATA_DIR "voices/*.dur " KELVARA_DATA_DIR "voices/*.int " KELVARA_DATA_DIR
                          "voices/*.amp " KELVARA_DATA_DIR "voices/*.prt '" + empty.path() + "'").status, 0);
    home.write(".kelvararc", "INVPATH=" + empty.path() + "\n");
    const CommandResult r = run_command("echo Hallo | " + synth("-o '" + temp.file("x.wav") + "'") + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("female.ind is missing"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    const CommandResult m = run_command("echo Hallo | " + synth("-m -o -") + " 2>&1");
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

}  // namespace
