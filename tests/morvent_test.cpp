#include "diag.h"
#include "duration_model.h"
#include "inventory.h"
#include "morvent.h"
#include "test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A data directory with its configuration and an empty voice directory,
// and a HOME of its own so the user's real ~/.kelvararc stays out.
class EngineFixture : public testing::Test {
protected:
    void SetUp() override {
        write_config("INVENTORY=female\nINVPATH=" + data.path() + "\nUSENET=0\nSPEECHRATE=2\nNEWTREE=x\n");
        // The lexicon front end needs its letter-to-sound rules.
        data.write("morvent.scr", read_file(KELVARA_DATA_DIR "morvent.scr"));
    }

    void write_config(const std::string& text) { data.write("morvent.cfg", text); }
    Morvent* make(int level) {
        return new Morvent("4242", data.path().c_str(), temp.path().c_str(), level, 1, 1, 1);
    }

    PrivateHome home;
    TempDir data, temp;
};

TEST_F(EngineFixture, LogIsRemovedAtLevelZeroAndKeptAboveIt) {
    Morvent* e = make(0);
    std::string log = temp.file("4242.morv.log");
    EXPECT_TRUE(file_exists(log));
    delete e;
    EXPECT_FALSE(file_exists(log));

    e = make(1);
    EXPECT_EQ(e->TempPrefix(), temp.path() + "4242");
    EXPECT_EQ(e->TokenFileName(), temp.path() + "4242morvvv.tmp");
    delete e;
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
    home.write(".kelvararc",
               "SPEECHRATE=2\nREDUCTION=0\nNEWTREE=t\n"
               "Hosts: otherhost\nUSENET=3\n"
               "Hosts: *\nPROMCOMP=1\n");
    write_config("INVENTORY=female\nINVPATH=" + data.path() + "\nREDUCTION=2\n");
    std::unique_ptr<Morvent> e(make(0));
    EXPECT_FLOAT_EQ(e->ConfiguredSpeechRate(), 2.0f);
    EXPECT_EQ(e->Reduction(), 0);
    EXPECT_EQ(e->TreeName(), "t");
    EXPECT_EQ(e->UseNet(), 0);
    EXPECT_EQ(e->PromComp(), 1);

    setenv("HOST", "otherhost", 1);
    std::unique_ptr<Morvent> f(make(0));
    EXPECT_EQ(f->UseNet(), 3);
    unsetenv("HOST");
}

TEST_F(EngineFixture, PersonalDebugLevelOnlyForMinusOne) {
    home.write(".kelvararc", "DEBUGLEVEL=1\n");
    delete make(-1);
    EXPECT_TRUE(file_exists(temp.file("4242.morv.log")));
}

TEST_F(EngineFixture, ChangeVoiceRestoresConfiguredRate) {
    std::unique_ptr<Morvent> e(make(0));
    e->SetSpeechRate(3.0f);
    EXPECT_FLOAT_EQ(e->GetSpeechRate(), 3.0f);
    e->SetSpeechRate(9.0f);
    EXPECT_FLOAT_EQ(e->GetSpeechRate(), 1.0f);
    e->SetSpeechRate(3.0f);
    EXPECT_EQ(e->ChangeVoice(nullptr, "male"), 1);
    EXPECT_EQ(e->Voice(), "male");
    EXPECT_FLOAT_EQ(e->GetSpeechRate(), 1.0f);
    EXPECT_EQ(e->TreeName(), "female");  // the tree keeps its configured name
    char* ind = e->GetIndexFileName();
    EXPECT_EQ(std::string(ind), data.path() + "male.ind");
    delete[] ind;
}

TEST_F(EngineFixture, MissingModelFilesAreReportedNotFatal) {
    std::unique_ptr<Morvent> e(make(1));
    EXPECT_FALSE(e->DurationModel()->loaded());
    e.reset();
    std::string text = read_file(temp.file("4242.morv.log"));
    EXPECT_NE(text.find("Error during syndata handling (Duration_Model) : modelfile not found"),
              std::string::npos);
}

TEST_F(EngineFixture, MissingGlobalConfigurationEndsWithStatusOne) {
    TempDir empty;
    EXPECT_EXIT(Morvent("4243", empty.path().c_str(), temp.path().c_str(), 1, 1, 1, 1),
                testing::ExitedWithCode(1), "");
    std::string text = read_file(temp.file("4243.morv.log"));
    EXPECT_NE(text.find("environment file " + empty.path() + "morvent.cfg not found"), std::string::npos);
}


TEST_F(EngineFixture, InventoryIsBuiltOnRequestAndRebuiltOnAVoiceChange) {
    write_config("INVENTORY=synta\nINVPATH=" KELVARA_SYNTHETIC_VOICES "\n");
    const int files_before = open_file_count;
    {
        std::unique_ptr<Morvent> e(new Morvent("4244", data.path().c_str(), temp.path().c_str(), 1, 1, 1, 0));
        ASSERT_NE(e->UnitInventory(), nullptr);
        EXPECT_EQ(e->UnitInventory()->get_samplerate(), 16);
        EXPECT_TRUE(e->UnitInventory()->get_unit_info("ha", 'a').found());
        EXPECT_EQ(e->ChangeVoice(nullptr, "syntb"), 1);
        ASSERT_NE(e->UnitInventory(), nullptr);
        EXPECT_EQ(e->UnitInventory()->get_samplerate(), 8);
        EXPECT_EQ(e->UnitInventory()->get_unit_signal("PAU", 'P').time_signal->sample_count(), 800);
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

}  // namespace
