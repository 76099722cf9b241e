#include "morvent.h"
#include "synthetic_voice.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

uint32_t le32_at(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
uint32_t be32_at(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
           static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]);
}
uint32_t le24_at(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16;
}

std::vector<int16_t> samples_of(const std::string& bytes, size_t header) {
    std::vector<int16_t> s;
    for (size_t i = header; i + 1 < bytes.size(); i += 2)
        s.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    return s;
}

Morvent* running = nullptr;
int calls = 0;
int stop_after = -1;
void count_and_stop() {
    ++calls;
    if (stop_after >= 0 && calls >= stop_after) running->RequestStop();
}

class Synthesis : public testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Morvent>("71", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 0);
        ASSERT_EQ(engine->ChangeVoice(voice.path().c_str(), "female"), 1);
        ASSERT_TRUE(engine->HasInventory());
        running = engine.get();
        calls = 0;
        stop_after = -1;
    }
    void TearDown() override { running = nullptr; }

    // Renders a text (product 10) into `name` and returns the file's bytes.
    std::string render(const std::string& text, const std::string& name, int* result = nullptr,
                       Morvent::Callback cb = nullptr) {
        const std::string out = temp.file(name);
        const int r = engine->Process(out.c_str(), 10, text.c_str(), 0, cb, nullptr, nullptr, nullptr);
        if (result) *result = r;
        return read_file(out);
    }

    PrivateHome home;
    SyntheticVoice voice;
    TempDir temp;
    std::unique_ptr<Morvent> engine;
};

TEST_F(Synthesis, EmptyRunsHaveCompleteHeaders) {
    const std::string wav = render("", "empty.wav");
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32_at(wav, 4), 36u);
    EXPECT_EQ(le32_at(wav, 24), 16000u);
    EXPECT_EQ(le32_at(wav, 28), 32000u);
    EXPECT_EQ(le32_at(wav, 40), 0u);
    const std::string au = render("", "empty.au");
    ASSERT_EQ(au.size(), 32u);
    EXPECT_EQ(be32_at(au, 8), 0u);
    EXPECT_EQ(be32_at(au, 12), 3u);
    const std::string voc = render("", "empty.voc");
    ASSERT_EQ(voc.size(), 43u);
    EXPECT_EQ(le24_at(voc, 27), 12u);
}

TEST_F(Synthesis, ASentenceFillsTheHeaderFields) {
    int result = -1;
    const std::string wav = render("Hallo Mama.", "hallo.wav", &result);
    EXPECT_EQ(result, 0);
    ASSERT_GT(wav.size(), 44u + 1600u);
    EXPECT_EQ(le32_at(wav, 4), wav.size() - 8);
    EXPECT_EQ(le32_at(wav, 40), wav.size() - 44);
    EXPECT_EQ(wav.size() % 2, 0u);
    const std::string au = render("Hallo Mama.", "hallo.au");
    EXPECT_EQ(be32_at(au, 8), au.size() - 32);
    const std::string voc = render("Hallo Mama.", "hallo.voc");
    EXPECT_EQ(le24_at(voc, 27), voc.size() - 31);
    EXPECT_EQ(static_cast<uint8_t>(voc.back()), 0);
    // The same samples in every container: AU byte-swapped, VOC and bare as WAV.
    EXPECT_EQ(wav.size() - 44, au.size() - 32);
    EXPECT_EQ(wav.substr(44), voc.substr(42, voc.size() - 43));
    EXPECT_EQ(wav.substr(44), render("Hallo Mama.", "hallo.raw"));
}

}  // namespace
