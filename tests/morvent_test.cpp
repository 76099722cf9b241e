/*
 * Tests how the Morvent engine is built and configured: how morvent.cfg in the data directory and
 * a personal .kelvararc in a private HOME combine, which log and trace files each debug level
 * leaves behind, what a voice change resets, and how failures come back through Failed() and
 * return values rather than ending the process. EngineFixture builds engines on a scratch data
 * directory that holds only the configuration and the letter-to-sound rules. ShippedEngine uses
 * the shipped data for full text-to-phoneme runs, including two engines on two threads. Each
 * engine takes an id text that prefixes its temporary files in the temp directory.
 */
#include "diag.h"
#include "duration_model.h"
#include "inventory.h"
#include "morvent.h"
#include "test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// A data directory with its configuration and an empty voice directory,
// and a HOME of its own so the user's real ~/.kelvararc stays out.
class EngineFixture : public testing::Test {
protected:
    void SetUp() override {
        // SPEECHRATE=2 and NEWTREE=x are one-character values, which GlobalShortValuesAreIgnored
        // shows the global file does not take.
        write_config("INVENTORY=female\nINVPATH=" + data.path() + "\nUSENET=0\nSPEECHRATE=2\nNEWTREE=x\n");
        // The lexicon front end needs its letter-to-sound rules.
        data.write("morvent.scr", read_file(KELVARA_DATA_DIR "morvent.scr"));
    }

    // Replaces the whole configuration, so a test that calls it must do so before make and must
    // repeat INVENTORY and INVPATH.
    void write_config(const std::string& text) { data.write("morvent.cfg", text); }
    Morvent* make(int level) {
        // The level argument is the debug level. The caller owns the raw pointer, and deleting it
        // is what removes or keeps the log, so the tests delete engines explicitly before checking
        // files.
        return new Morvent("4242", data.path().c_str(), temp.path().c_str(), level, 1, 1, 1);
    }

    PrivateHome home;
    TempDir data, temp;
};

TEST_F(EngineFixture, LogIsRemovedAtLevelZeroAndKeptAboveIt) {
    // At level 0 the log exists while the engine lives and is deleted by its destructor.
    Morvent* e = make(0);
    std::string log = temp.file("4242.morv.log");
    EXPECT_TRUE(file_exists(log));
    delete e;
    EXPECT_FALSE(file_exists(log));

    e = make(1);
    // The prefix is the temp path and the id joined with no separator, so temp.path() ends in a
    // slash. The token file appends "morvvv.tmp" to that prefix.
    EXPECT_EQ(e->TempPrefix(), temp.path() + "4242");
    EXPECT_EQ(e->TokenFileName(), temp.path() + "4242morvvv.tmp");
    delete e;
    // Above level 0 the log outlives the engine and records the debug level, each setting read,
    // and the initialisation and leaving markers.
    std::string text = read_file(log);
    EXPECT_NE(text.find("Debuglevel 1\n"), std::string::npos);
    EXPECT_NE(text.find("INVENTORY female\n"), std::string::npos);
    EXPECT_NE(text.find("MORVENT SUCCESSFULLY INITIALIZED\n"), std::string::npos);
    EXPECT_NE(text.find("Leaving MORVENT 0\n"), std::string::npos);
    EXPECT_FALSE(file_exists(temp.file("4242.tamsilo.log")));
}

TEST_F(EngineFixture, TraceFileOnlyAboveLevelTwo) {
    delete make(3);
    EXPECT_TRUE(file_exists(temp.file("4242.tamsilo.log")));
}

TEST_F(EngineFixture, GlobalShortValuesAreIgnored) {
    std::unique_ptr<Morvent> e(make(0));
    EXPECT_FLOAT_EQ(e->ConfiguredSpeechRate(), 1.0f);  // "2" has one character
    EXPECT_EQ(e->TreeName(), "female");                // so has "x"
    EXPECT_EQ(e->Voice(), "female");
    EXPECT_EQ(e->InvPath(), data.path());
}

TEST_F(EngineFixture, PersonalFileOverrides) {
    // "Hosts:" lines scope the settings after them. USENET=3 applies only when the host is
    // otherhost, while PROMCOMP=1 under "*" applies on any host.
    home.write(".kelvararc",
               "SPEECHRATE=2\nREDUCTION=0\nNEWTREE=t\n"
               "Hosts: otherhost\nUSENET=3\n"
               "Hosts: *\nPROMCOMP=1\n");
    // The global REDUCTION=2 is overridden by the personal 0. The personal file's one-character
    // values "2" and "t" are taken, unlike the same values in the global file.
    write_config("INVENTORY=female\nINVPATH=" + data.path() + "\nREDUCTION=2\n");
    std::unique_ptr<Morvent> e(make(0));
    EXPECT_FLOAT_EQ(e->ConfiguredSpeechRate(), 2.0f);
    EXPECT_EQ(e->Reduction(), 0);
    EXPECT_EQ(e->TreeName(), "t");
    // HOST is unset here, so the otherhost section is skipped and USENET stays 0.
    EXPECT_EQ(e->UseNet(), 0);
    EXPECT_EQ(e->PromComp(), 1);

    // HOST is read when the engine is constructed, so only f sees otherhost. It is unset again so
    // later tests start without it.
    setenv("HOST", "otherhost", 1);
    std::unique_ptr<Morvent> f(make(0));
    EXPECT_EQ(f->UseNet(), 3);
    unsetenv("HOST");
}

TEST_F(EngineFixture, PersonalDebugLevelOnlyForMinusOne) {
    home.write(".kelvararc", "DEBUGLEVEL=1\n");
    // Only a requested level of -1 lets the personal DEBUGLEVEL=1 apply, and that level is what
    // keeps the log after deletion.
    delete make(-1);
    EXPECT_TRUE(file_exists(temp.file("4242.morv.log")));
}

TEST_F(EngineFixture, ChangeVoiceRestoresConfiguredRate) {
    std::unique_ptr<Morvent> e(make(0));
    e->SetSpeechRate(3.0f);
    EXPECT_FLOAT_EQ(e->GetSpeechRate(), 3.0f);
    // An out-of-range rate such as 9.0 leaves the rate at 1.0, not at the previous 3.0.
    e->SetSpeechRate(9.0f);
    EXPECT_FLOAT_EQ(e->GetSpeechRate(), 1.0f);
    e->SetSpeechRate(3.0f);
    // A successful change returns 1 and discards the 3.0 set before it, going back to the
    // configured 1.0.
    EXPECT_EQ(e->ChangeVoice(nullptr, "male"), 1);
    EXPECT_EQ(e->Voice(), "male");
    EXPECT_FLOAT_EQ(e->GetSpeechRate(), 1.0f);
    EXPECT_EQ(e->TreeName(), "female");  // the tree keeps its configured name
    // The name is a new[] array that the caller frees with delete[]. It is the inventory path, the
    // voice and ".ind".
    char* ind = e->GetIndexFileName();
    EXPECT_EQ(std::string(ind), data.path() + "male.ind");
    delete[] ind;
}

TEST_F(EngineFixture, MissingModelFilesAreReportedNotFatal) {
    std::unique_ptr<Morvent> e(make(1));
    // The scratch data directory has no model file, yet the engine still builds. The error only
    // appears in the log once reset has destroyed the engine.
    EXPECT_FALSE(e->DurationModel()->loaded());
    e.reset();
    std::string text = read_file(temp.file("4242.morv.log"));
    EXPECT_NE(text.find("Error during syndata handling (Duration_Model) : modelfile not found"),
              std::string::npos);
}

// The library never ends its caller's process: what would end the program
// comes back as a failed engine.
TEST_F(EngineFixture, UnusableEnginesFailWithoutEndingTheProcess) {
    // empty has no morvent.cfg, so construction fails. out is kept apart from temp so that failed
    // runs have somewhere to write.
    TempDir empty, out;
    {
        Morvent e("4243", empty.path().c_str(), temp.path().c_str(), 1, 1, 1, 1);
        EXPECT_TRUE(e.Failed());
        EXPECT_EQ(e.Process(out.file("a.pho").c_str(), kMbrolaLines, "Hallo.", 0, nullptr, nullptr, nullptr, nullptr),
                  1);
        EXPECT_EQ(e.ChangeVoice(nullptr, "male"), 0);
        EXPECT_EQ(e.Normalize("-", out.file("tokens").c_str()), 0);
        // Accessors of the components it never built stay harmless.
        EXPECT_EQ(e.SetSpeechRate(2.0f), 0);
        EXPECT_FLOAT_EQ(e.GetBasePitch(), 0.0f);
    }
    std::string text = read_file(temp.file("4243.morv.log"));
    EXPECT_NE(text.find("environment file " + empty.path() + "morvent.cfg not found"), std::string::npos);

    // Letter-to-sound rules that cannot be read used to end the process.
    TempDir no_rules;
    no_rules.write("morvent.cfg", "INVENTORY=female\nINVPATH=" + no_rules.path() + "\n");
    // no_rules has a configuration but no morvent.scr, so the letter-to-sound rules cannot be
    // read.
    Morvent r("4245", no_rules.path().c_str(), temp.path().c_str(), 0, 1, 1, 1);
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.Process(out.file("b.pho").c_str(), kMbrolaLines + kTextInput, "Hallo.", 0, nullptr, nullptr,
                        nullptr, nullptr),
              1);
}


TEST_F(EngineFixture, InventoryIsBuiltOnRequestAndRebuiltOnAVoiceChange) {
    write_config("INVENTORY=synta\nINVPATH=" KELVARA_SYNTHETIC_VOICES "\n");
    // open_file_count is compared before and after the engine's block, so every inventory file
    // left open shows up as a difference.
    const int files_before = open_file_count;
    {
        // Unlike make, this passes 0 as the last argument, and this engine does build a unit
        // inventory, which make's engines lack (checked at the end).
        std::unique_ptr<Morvent> e(new Morvent("4244", data.path().c_str(), temp.path().c_str(), 1, 1, 1, 0));
        ASSERT_NE(e->UnitInventory(), nullptr);
        EXPECT_EQ(e->UnitInventory()->get_samplerate(), 16);
        EXPECT_TRUE(e->UnitInventory()->get_unit_info("ha", 'a').found());
        // Each voice change rebuilds the inventory: synta reports rate 16 and syntb rate 8, so the
        // value tells which inventory is loaded.
        EXPECT_EQ(e->ChangeVoice(nullptr, "syntb"), 1);
        ASSERT_NE(e->UnitInventory(), nullptr);
        EXPECT_EQ(e->UnitInventory()->get_samplerate(), 8);
        EXPECT_EQ(e->UnitInventory()->get_unit_signal("PAU", 'P').time_signal->sample_count(), 800);
        // A non-null first argument gives the inventory path. GetInventoryBase returns that path
        // joined with the voice as a new[] string.
        EXPECT_EQ(e->ChangeVoice(KELVARA_SYNTHETIC_VOICES, "synta"), 1);
        EXPECT_EQ(e->UnitInventory()->get_samplerate(), 16);
        char* base = e->GetInventoryBase();
        EXPECT_EQ(std::string(base), KELVARA_SYNTHETIC_VOICES "synta");
        delete[] base;
    }
    // Every inventory file opened was closed again.
    EXPECT_EQ(open_file_count, files_before);
    std::string text = read_file(temp.file("4244.morv.log"));
    EXPECT_NE(text.find("INVENTORY READ\n"), std::string::npos);
    // The command-line program's engine has none.
    std::unique_ptr<Morvent> plain(make(0));
    EXPECT_EQ(plain->UnitInventory(), nullptr);
}

// The shipped data: the whole engine, as a program using the library has it.
class ShippedEngine : public testing::Test {
protected:
    std::unique_ptr<Morvent> make(const char* id, int inventory_flag = 1) {
        // Debug level 0 leaves no log behind. The inventory flag defaults to 1, which gives an
        // engine without a unit inventory.
        return std::make_unique<Morvent>(id, KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, inventory_flag);
    }
    // The MBROLA lines of `text`, spoken by `engine` into `name`.
    std::string speak(Morvent& engine, const std::string& text, const std::string& name) {
        // Each call writes to its own named file in temp and returns that file's contents. A
        // failed Process is reported here but still returns whatever the file holds.
        const std::string out = temp.file(name);
        EXPECT_EQ(engine.Process(out.c_str(), kMbrolaLines + kTextInput, text.c_str(), 0, nullptr, nullptr, nullptr,
                                 nullptr),
                  0);
        return read_file(out);
    }

    PrivateHome home;
    TempDir temp;
};

TEST_F(ShippedEngine, EnginesWithTheSameIdTextGetTheirOwnTemporaryFiles) {
    // Two live engines with the same id must still get distinct temporary, preprocessed, text and
    // log names.
    auto a = make("sameid");
    auto b = make("sameid");
    ASSERT_FALSE(a->Failed());
    ASSERT_FALSE(b->Failed());
    EXPECT_NE(a->TokenFileName(), b->TokenFileName());
    EXPECT_NE(a->PreprocessedName(), b->PreprocessedName());
    EXPECT_NE(a->TextFileName(), b->TextFileName());
    EXPECT_NE(a->LogName(), b->LogName());
    // Both begin with the temporary directory and the id text.
    EXPECT_EQ(a->TokenFileName().rfind(temp.path() + "sameid", 0), 0u);
    EXPECT_EQ(b->TokenFileName().rfind(temp.path() + "sameid", 0), 0u);
    // A name is free again once its engine is gone.
    const std::string first = a->TokenFileName();
    a.reset();
    // The engine made here is a temporary that is destroyed at the end of this statement. Only the
    // name it got matters: the name a's destruction freed.
    EXPECT_EQ(make("sameid")->TokenFileName(), first);
}

TEST_F(ShippedEngine, TwoEnginesOnTwoThreadsSpeakAsOneAlone) {
    const std::vector<std::string> texts = {
        "Der Zug nach M\xFCnchen f\xE4hrt um 8 Uhr.",
        "Am 3. Mai 2021 kostete das Buch 12,50 Euro.",
        "Ist das wahr? Ja, das ist es!",
        "Herr Dr. M\xFCller wohnt in der Hauptstra\xDF" "e 5.",
    };
    std::vector<std::string> alone;
    {
        auto e = make("single");
        // The baseline is each text spoken once by a single engine, in order. The threads must
        // reproduce these outputs byte for byte.
        for (size_t i = 0; i < texts.size(); ++i) alone.push_back(speak(*e, texts[i], "alone" + std::to_string(i)));
    }
    for (const std::string& pho : alone) ASSERT_FALSE(pho.empty());

    constexpr int kRounds = 5;
    // Each thread appends only to its own vector, so no lock is needed, and the joins below come
    // before any read.
    std::vector<std::string> got[2];
    auto work = [&](int which) {
        // Both threads use the id "sameid", so this also checks that the temporary files stay
        // apart while the engines run at the same time.
        auto e = make("sameid");
        for (int round = 0; round < kRounds; ++round)
            for (size_t i = 0; i < texts.size(); ++i)
                got[which].push_back(speak(*e, texts[i], "t" + std::to_string(which) + "-" + std::to_string(i)));
    };
    std::thread first(work, 0), second(work, 1);
    first.join();
    second.join();
    for (int which = 0; which < 2; ++which) {
        ASSERT_EQ(got[which].size(), kRounds * texts.size());
        for (size_t k = 0; k < got[which].size(); ++k)
            EXPECT_EQ(got[which][k], alone[k % texts.size()]) << "thread " << which << ", output " << k;
    }
}

TEST_F(ShippedEngine, FailedReflectsEveryFailedRun) {
    auto e = make("failing");
    ASSERT_FALSE(e->Failed());
    // An output that cannot be created.
    EXPECT_EQ(e->Process(temp.file("no/such/dir/out.pho").c_str(), kMbrolaLines + kTextInput, "Hallo.", 0, nullptr,
                         nullptr, nullptr, nullptr),
              1);
    EXPECT_TRUE(e->Failed());
    // The next good run clears it.
    EXPECT_FALSE(speak(*e, "Hallo.", "good.pho").empty());
    EXPECT_FALSE(e->Failed());
    // A voice without its files.
    EXPECT_EQ(e->ChangeVoice(nullptr, "nosuchvoice"), 1);
    EXPECT_TRUE(e->Failed());
    EXPECT_EQ(e->ChangeVoice(nullptr, "female"), 1);
    EXPECT_FALSE(e->Failed());
    // A waveform from an engine without inventory.
    EXPECT_EQ(e->Process(temp.file("x.wav").c_str(), kWaveform + kTextInput, "Hallo.", 0, nullptr, nullptr, nullptr,
                         nullptr),
              1);
}

}  // namespace
