/*
 * Runs Morvent::Normalize and the engine's list methods against the build's data directory.
 * Normalize reads a text file and writes a token file in the same format as the token pass, then
 * deletes its preprocessed intermediate file. SetUnitList, SetAbbreviationList and AddAbbreviation
 * act on the VV that Normaliser() exposes, so their effects show up in its lookups.
 */
#include "morvent.h"
#include "test_support.h"
#include "vv.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The tokens of a text, each followed by one blank.
std::string single_spaced(const std::string& text) {
    // The text gets a trailing blank so that its last token is flushed. Collapsing all whitespace
    // lets find() match a token sequence however the file spaces or breaks its lines.
    std::string out, token;
    for (char c : text + " ") {
        if (c == ' ' || c == '\n' || c == '\t') {
            if (!token.empty()) out += token + " ";
            token.clear();
        } else {
            token += c;
        }
    }
    return out;
}

// The engine on the build's data directory, with a HOME of its own.
class NormalizeFixture : public testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Morvent>("4343", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 1);
    }
    void TearDown() override {
        // The engine is released in TearDown, which runs before the fixture's directories and HOME
        // are destroyed.
        engine.reset();
    }
    PrivateHome home;
    TempDir temp, work;
    std::unique_ptr<Morvent> engine;
};

TEST_F(NormalizeFixture, WritesTheTokenFileAndRemovesThePreprocessedText) {
    work.write("in.txt", "Hallo Welt, es sind 3 Kinder.\n");
    const std::string tokens = work.file("tokens.txt");
    EXPECT_EQ(engine->Normalize(work.file("in.txt").c_str(), tokens.c_str()), 1);
    const std::string text = single_spaced(read_file(tokens));
    EXPECT_NE(text.find("Welt ; Komma## ;"), std::string::npos) << text;
    EXPECT_NE(text.find("drei"), std::string::npos) << text;
    EXPECT_NE(text.find("Kinder ; Punkt## ."), std::string::npos) << text;
    // PreprocessedName names an intermediate file that Normalize must delete once the token file
    // is written.
    EXPECT_FALSE(file_exists(engine->PreprocessedName()));

    // An input that cannot be read writes no token file and still returns 1.
    EXPECT_EQ(engine->Normalize(work.file("missing.txt").c_str(), work.file("none.txt").c_str()), 1);
    EXPECT_FALSE(file_exists(work.file("none.txt")));
}

TEST_F(NormalizeFixture, EngineForwardsTheListOperations) {
    work.write("units.ehe", "mi Meilen\n");
    EXPECT_EQ(engine->SetUnitList(work.file("units.ehe").c_str()), 1);
    EXPECT_EQ(engine->Normaliser()->expand_unit("mi").value_or("<none>"), "Meilen");
    EXPECT_EQ(engine->SetUnitList(work.file("missing.ehe").c_str()), -1);
    EXPECT_EQ(engine->SetAbbreviationList(work.file("missing.abk").c_str()), -1);
    EXPECT_EQ(engine->AddAbbreviation("Gl.", "Gleis"), 1);
    EXPECT_EQ(engine->Normaliser()->expand_abbreviation("Gl.").value_or("<none>"), "Gleis");
    // SetAbbreviationList failed earlier, yet AddAbbreviation writes to the path that set named. A
    // failed set therefore still decides where later additions are stored.
    EXPECT_EQ(read_file(work.file("missing.abk")), "Gl. Gleis\r\n");
}

}  // namespace
