#include "byte_fields.h"
#include "morvent.h"
#include "sentence_lists.h"
#include "signal_measure.h"
#include "synthetic_voice.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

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

    // A sound listing of the sounds the synthetic voice holds (m a m a),
    // written as the sound-listing product writes it, rendered as product 5.
    std::string render_listing(const std::vector<Soundinfo>& list, const std::string& name) {
        Soundlist sounds;
        for (const Soundinfo& s : list) sounds.append(s);
        const std::string listing = temp.file(name + ".lst");
        FILE* f = std::fopen(listing.c_str(), "w");
        sounds.print(f);
        std::fclose(f);
        const std::string out = temp.file(name);
        EXPECT_EQ(engine->Process(out.c_str(), 5, listing.c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0);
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
    EXPECT_EQ(at_le(wav, 4, 4), 36u);
    EXPECT_EQ(at_le(wav, 24, 4), 16000u);
    EXPECT_EQ(at_le(wav, 28, 4), 32000u);
    EXPECT_EQ(at_le(wav, 40, 4), 0u);
    const std::string au = render("", "empty.au");
    ASSERT_EQ(au.size(), 32u);
    EXPECT_EQ(at_be32(au, 8), 0u);
    EXPECT_EQ(at_be32(au, 12), 3u);
    const std::string voc = render("", "empty.voc");
    ASSERT_EQ(voc.size(), 43u);
    EXPECT_EQ(at_le(voc, 27, 3), 12u);
}

TEST_F(Synthesis, ASentenceFillsTheHeaderFields) {
    int result = -1;
    const std::string wav = render("Hallo Mama.", "hallo.wav", &result);
    EXPECT_EQ(result, 0);
    ASSERT_GT(wav.size(), 44u + 1600u);
    EXPECT_EQ(at_le(wav, 4, 4), wav.size() - 8);
    EXPECT_EQ(at_le(wav, 40, 4), wav.size() - 44);
    EXPECT_EQ(wav.size() % 2, 0u);
    const std::string au = render("Hallo Mama.", "hallo.au");
    EXPECT_EQ(at_be32(au, 8), au.size() - 32);
    const std::string voc = render("Hallo Mama.", "hallo.voc");
    EXPECT_EQ(at_le(voc, 27, 3), voc.size() - 31);
    // Every other field as written for 16 kHz, 16 bits.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    auto be = [](uint32_t v) {
        std::string s;
        for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    const uint32_t wn = static_cast<uint32_t>(wav.size());
    EXPECT_EQ(wav.substr(0, 44), "RIFF" + le(wn - 8, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
                                     le(16000, 4) + le(32000, 4) + le(2, 2) + le(16, 2) + "data" + le(wn - 44, 4));
    EXPECT_EQ(au.substr(0, 32), ".snd" + be(32) + be(static_cast<uint32_t>(au.size()) - 32) + be(3) + be(16000) +
                                    be(1) + std::string(8, '\0'));
    EXPECT_EQ(voc.substr(0, 42), std::string("Creative Voice File\x1A") + le(26, 2) + le(0x0114, 2) +
                                     le(0x111F, 2) + "\x09" + le(static_cast<uint32_t>(voc.size()) - 31, 3) +
                                     le(16000, 2) + le(0, 2) + "\x10\x01" + le(4, 2) + le(0, 4));
    EXPECT_EQ(static_cast<uint8_t>(voc.back()), 0);
    // The same samples in every container: AU byte-swapped, VOC and bare as WAV.
    EXPECT_EQ(wav.size() - 44, au.size() - 32);
    EXPECT_EQ(wav.substr(44), voc.substr(42, voc.size() - 43));
    EXPECT_EQ(wav.substr(44), render("Hallo Mama.", "hallo.raw"));
}

Soundinfo flat(const std::string& name, int ms, float f0) {
    Soundinfo s;
    s.name = name;
    s.duration = ms;
    s.level = 5;  // gain 1
    if (name != "pau") {
        s.point_count = 2;
        s.point_time[0] = 0;
        s.point_f0[0] = f0;
        s.point_time[1] = static_cast<float>(ms);
        s.point_f0[1] = f0;
    }
    return s;
}

TEST_F(Synthesis, TimeDomainPsolaFollowsTheTargetPitchAndDurations) {
    // The synthetic voice speaks at 100 Hz; the listing asks for other pitches
    // and stretches or shrinks every sound.
    for (float f0 : {120.0f, 90.0f, 150.0f}) {
        const std::vector<Soundinfo> list = {flat("pau", 100, f0), flat("m", 120, f0), flat("a", 30, f0),
                                             flat("m", 110, f0), flat("a", 50, f0),  flat("pau", 100, f0)};
        const std::string wav = render_listing(list, "pitch.wav");
        ASSERT_GT(wav.size(), 44u);
        const double ms = (wav.size() - 44) / 2 / 16.0;
        EXPECT_NEAR(ms, 510.0, 510.0 * 0.02) << f0;
        // The first m, well inside its sound.
        const std::vector<int16_t> s = samples_of(wav, 44);
        const std::vector<int16_t> m(s.begin() + 1600 + 300, s.begin() + 1600 + 1500);
        const double expected = 16000.0 / f0;
        EXPECT_NEAR(period_of(m, 80, 220), expected, expected * 0.04) << f0;
    }
}

TEST_F(Synthesis, CopyReproducesTheUnitsSamples) {
    // Under method -1 the output is the units' own samples, times the gain.
    const std::string wav = render("{SynthesisMethod:-1} {Preemphasis:0} Mama.", "copy.wav");
    const std::vector<int16_t> out = samples_of(wav, 44);
    const std::string ts = read_file(std::string(KELVARA_SYNTHETIC_VOICES) + "synta.ts");
    // The unit "ma" lies at byte 13120 of the signal file; its m from sample 200 on.
    const std::vector<int16_t> unit = samples_of(ts.substr(13120, 3200 * 2), 0);
    const std::vector<int16_t> piece(unit.begin() + 200, unit.begin() + 1000);
    double best = 0;
    for (size_t at = 0; at + piece.size() <= out.size(); ++at) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i < piece.size(); ++i) {
            xy += static_cast<double>(piece[i]) * out[at + i];
            xx += static_cast<double>(piece[i]) * piece[i];
            yy += static_cast<double>(out[at + i]) * out[at + i];
        }
        if (xx > 0 && yy > 0) best = std::max(best, xy / std::sqrt(xx * yy));
    }
    EXPECT_GT(best, 0.999);
}

TEST_F(Synthesis, EverySettingRendersFiniteStableSpeech) {
    const char* settings[] = {"{SynthesisMethod:-1}", "{SynthesisMethod:0}", "{SynthesisMethod:1}",
                              "{SynthesisMethod:2}", "{SynthesisMethod:3}", "{DurationCorrection:0}",
                              "{DurationCorrection:1}", "{DurationCorrection:2}", "{DurationCorrection:3}",
                              "{Preemphasis:0}", "{Preemphasis:0.9}", "{Preemphasis:7}",
                              "{RelpOffset:10} {SynthesisMethod:1}", "{RelpOffset:50} {SynthesisMethod:2}",
                              "{RelpOffset:99}", "{Optimize:MEL-CEPSTRUM}", "{Optimize:MEL-FILTERBANK}",
                              "{Optimize:FFT-CEPSTRUM}", "{Optimize:FFT-SPECTRUM}", "{Optimize:UNKNOWN}",
                              "{Optimize:X}", "{DiphoneOffset:0.2}", "{DiphoneOffset:0.8}", "{DiphoneOffset:0}"};
    const std::string plain = render("Haus, Mama ha.", "plain.wav");
    for (const char* setting : settings) {
        int result = -1;
        const std::string wav = render(std::string(setting) + " Haus, Mama ha.", "setting.wav", &result);
        EXPECT_EQ(result, 0) << setting;
        ASSERT_GT(wav.size(), 44u + 3200u) << setting;
        EXPECT_EQ(at_le(wav, 40, 4), wav.size() - 44) << setting;
        const std::vector<int16_t> s = samples_of(wav, 44);
        double sum = 0;
        for (int16_t v : s) sum += static_cast<double>(v) * v;
        const double rms = std::sqrt(sum / s.size());
        EXPECT_GT(rms, 100.0) << setting;
        EXPECT_LT(rms, 12000.0) << setting;
        // Settings that change the samples do; the invalid ones fall back.
        const bool same = wav == plain;
        const std::string name(setting);
        if (name == "{SynthesisMethod:3}" || name == "{SynthesisMethod:0}" || name == "{Optimize:X}" ||
            name == "{RelpOffset:99}") {
            EXPECT_TRUE(same) << setting;
        }
        if (name == "{Preemphasis:0}" || name == "{SynthesisMethod:-1}" || name == "{SynthesisMethod:1}" ||
            name == "{DiphoneOffset:0.8}" || name == "{Optimize:MEL-CEPSTRUM}") {
            EXPECT_FALSE(same) << setting;
        }
    }
}

TEST_F(Synthesis, OptimizeIsLoggedOnlyForMethodNames) {
    auto debug_engine = std::make_unique<Morvent>("72", KELVARA_DATA_DIR, temp.path().c_str(), 1, 0, 1, 0);
    debug_engine->ChangeVoice(voice.path().c_str(), "female");
    const std::string out = temp.file("o.wav");
    debug_engine->Process(out.c_str(), 10, "{Optimize:X} Mama.", 0, nullptr, nullptr, nullptr, nullptr);
    const std::string before = read_file(debug_engine->LogName());
    EXPECT_EQ(before.find("Optimethod:"), std::string::npos);
    debug_engine->Process(out.c_str(), 10, "{Optimize:MEL-CEPSTRUM} Haus Mama.", 0, nullptr, nullptr, nullptr,
                          nullptr);
    const std::string log = read_file(debug_engine->LogName());
    EXPECT_NE(log.find("Optimethod: MEL-CEPSTRUM\n"), std::string::npos);
    // The join of ha and aUs inside their vowel moved to absolute borders.
    EXPECT_NE(log.find("Between "), std::string::npos);
}

TEST_F(Synthesis, AStopFromTheCallbackLeavesACompleteHeader) {
    const std::string full = render("Mama ha. Mama ha.", "full.wav");
    stop_after = 4;  // before the first chunk, after the linguistic part and prosody, one loop step
    int result = -1;
    const std::string cut = render("Mama ha. Mama ha.", "cut.wav", &result, count_and_stop);
    EXPECT_EQ(calls, 4);
    ASSERT_GE(cut.size(), 44u);
    EXPECT_LT(cut.size(), full.size());
    EXPECT_EQ(at_le(cut, 4, 4), cut.size() - 8);
    EXPECT_EQ(at_le(cut, 40, 4), cut.size() - 44);
}

TEST_F(Synthesis, SentencesOfFewerThanThreeUnitsRenderInFull) {
    struct Case {
        std::vector<Soundinfo> sounds;
        double ms;
    } cases[] = {
        {{flat("pau", 200, 100)}, 200.0},
        {{flat("pau", 100, 100), flat("m", 80, 100), flat("a", 35, 100)}, 215.0},
        {{flat("m", 80, 100), flat("a", 35, 100)}, 115.0},
    };
    for (const Case& c : cases) {
        const std::string wav = render_listing(c.sounds, "short.wav");
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(at_le(wav, 40, 4), wav.size() - 44);
        EXPECT_NEAR((wav.size() - 44) / 32.0, c.ms, c.ms * 0.1) << c.sounds.size();
    }
}

TEST_F(Synthesis, OddProsodyStaysInsideTheBuffers) {
    // Sounds of 1 ms and of seconds, at 20 and at 5000 Hz.
    for (float f0 : {20.0f, 5000.0f}) {
        const std::vector<Soundinfo> list = {flat("pau", 1, f0), flat("m", 1, f0), flat("a", 3000, f0),
                                             flat("m", 2, f0),   flat("a", 1, f0), flat("pau", 5000, f0)};
        const std::string wav = render_listing(list, "odd.wav");
        ASSERT_GE(wav.size(), 44u) << f0;
        EXPECT_EQ(at_le(wav, 40, 4), wav.size() - 44) << f0;
    }
}

TEST_F(Synthesis, ADamagedInventoryIsNeverReadOutsideItsBuffers) {
    // Pitch marks and markers thrown far outside their units, a unit that
    // claims more samples than the signal file holds.
    std::string pm = read_file(voice.file("female.pm")), mrk = read_file(voice.file("female.mrk"));
    std::string ind = read_file(voice.file("female.ind"));
    for (size_t at = 8 * 5; at + 8 <= pm.size(); at += 8 * 7) {
        pm[at + 3] = static_cast<char>(0x7F);
        pm[at + 2] = static_cast<char>(0xFF);
    }
    for (size_t at = 14 * 1; at + 14 <= mrk.size(); at += 14 * 3) mrk[at + 3] = static_cast<char>(0x40);
    ind[14 + 31 * 2 + 18] = static_cast<char>(0x7F);  // the third unit's signal length
    TempDir damaged;
    run_command("cp '" + voice.path() + "'* '" + damaged.path() + "'");
    damaged.write("female.pm", pm);
    damaged.write("female.mrk", mrk);
    damaged.write("female.ind", ind);
    ASSERT_EQ(engine->ChangeVoice(damaged.path().c_str(), "female"), 1);
    for (const char* text : {"Haus, Mama ha.", "{SynthesisMethod:1} Hallo Mama.", "{Optimize:FFT-SPECTRUM} Haus Mama."}) {
        int result = -1;
        const std::string wav = render(text, "damaged.wav", &result);
        ASSERT_GE(wav.size(), 44u) << text;
        EXPECT_EQ(at_le(wav, 40, 4), wav.size() - 44) << text;
    }
}

TEST_F(Synthesis, EveryWaveformProductSpeaks) {
    const std::string reference = render("Haus, Mama.", "ref.raw");
    ASSERT_GT(reference.size(), 3200u);
    temp.write("text.txt", "Haus, Mama.\n");
    // Product 5 is a sound listing; the others take a file name or, plus 10, the text.
    for (int product : {0, 1, 2, 6, 9, 11, 12, 16, 19}) {
        const std::string out = temp.file("p.raw");
        const std::string input = product < 10 ? temp.file("text.txt") : "Haus, Mama.";
        EXPECT_EQ(engine->Process(out.c_str(), product, input.c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0)
            << product;
        // The intonation may differ by product; the sentence is spoken in each.
        const std::string got = read_file(out);
        EXPECT_NEAR(static_cast<double>(got.size()), static_cast<double>(reference.size()), reference.size() * 0.1)
            << product;
    }
}

// A sound lasts what the listing asks, however long.
TEST_F(Synthesis, LongSoundsLastWhatTheyAsk) {
    const std::vector<std::vector<Soundinfo>> cases = {
        {flat("pau", 3000, 100), flat("m", 80, 100), flat("a", 50, 100), flat("pau", 100, 100)},
        {flat("pau", 100, 100), flat("m", 80, 100), flat("a", 50, 100), flat("pau", 20000, 100)},
        {flat("pau", 100, 100), flat("m", 80, 100), flat("a", 3000, 100), flat("pau", 100, 100)},
        {flat("pau", 100, 100), flat("m", 80, 100), flat("a", 100, 100), flat("m", 80, 100), flat("a", 8000, 100),
         flat("pau", 100, 100)},
        {flat("pau", 100, 100), flat("m", 2000, 100), flat("a", 100, 100), flat("m", 80, 100), flat("a", 8000, 100),
         flat("pau", 100, 100)},
    };
    for (const auto& list : cases) {
        double asked = 0;
        for (const Soundinfo& s : list) asked += s.duration;
        const std::string wav = render_listing(list, "long.wav");
        EXPECT_NEAR((wav.size() - 44) / 32.0, asked, asked * 0.02) << list.size();
    }
}

// Values no sound can have are bounded as they enter the sample arithmetic;
// the rest of the listing is still spoken.
TEST_F(Synthesis, ListingValuesBeyondTheirRangeAreBounded) {
    Soundinfo huge_time = flat("a", 100, 100);
    huge_time.point_time[1] = 2147483647.0f;
    const std::vector<Soundinfo> list = {flat("pau", 100, 100), flat("m", 80, 100), huge_time,
                                         flat("pau", 2147483647, 100), flat("m", 80, 100), flat("a", 2147483647, 100),
                                         flat("pau", 100, 100)};
    const std::string wav = render_listing(list, "huge.wav");
    // Sounds of at most a minute each: the pause's minute and at most
    // another for the vowel.
    const double ms = (wav.size() - 44) / 32.0;
    EXPECT_GT(ms, 60000.0);
    EXPECT_LT(ms, 121000.0);
    EXPECT_EQ(at_le(wav, 40, 4), wav.size() - 44);
}

// Settings outside their range are ignored (and logged): the speech is
// that of the default, not a part of it.
TEST_F(Synthesis, SettingsOutOfRangeAreIgnored) {
    const std::string plain = render("Haus, Mama ha. Mama.", "plain.wav");
    for (const char* setting : {"{DiphoneOffset:nan}", "{DiphoneOffset:-1}", "{DiphoneOffset:2}",
                                "{DiphoneOffset:9}", "{DiphoneOffset:2147483647}", "{UseNet:-1}", "{UseNet:99}",
                                "{Preemphasis:nan}"}) {
        const std::string wav = render(std::string(setting) + " Haus, Mama ha. Mama.", "setting.wav");
        if (std::string(setting) == "{Preemphasis:nan}")
            EXPECT_EQ(wav, render("{Preemphasis:0} Haus, Mama ha. Mama.", "p0.wav")) << setting;
        else
            EXPECT_EQ(wav, plain) << setting;
    }
    // The configured method too.
    PrivateHome net;
    net.write(".kelvararc", "USENET=-1\n");
    auto configured = std::make_unique<Morvent>("73", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 0);
    ASSERT_EQ(configured->ChangeVoice(voice.path().c_str(), "female"), 1);
    const std::string out = temp.file("net.wav");
    configured->Process(out.c_str(), 10, "Haus, Mama ha. Mama.", 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(read_file(out), plain);
}

// A run of consonant letters (an address spelled out) is spoken with the
// rest of its sentence.
TEST_F(Synthesis, ALongRunOfConsonantsKeepsItsSentence) {
    int result = -1;
    const std::string with = render("Mama <xxxxxxxxxxxxx@web.de>. Mama.", "mail.wav", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(engine->LostSentences(), 0);
    EXPECT_GT(with.size(), render("Mama.", "plain.wav").size() + 16000u);
}

// Speaks a sound listing through the engine's listing product; the
// listing's own length in `asked`, the WAV's in the result (ms at 16 kHz).
double spoken_ms(Morvent& engine, TempDir& temp, const std::vector<Soundinfo>& list, double& asked) {
    Soundlist sounds;
    asked = 0;
    for (const Soundinfo& s : list) {
        sounds.append(s);
        asked += s.duration;
    }
    const std::string listing = temp.file("spoken.lst");
    FILE* f = std::fopen(listing.c_str(), "w");
    sounds.print(f);
    std::fclose(f);
    const std::string out = temp.file("spoken.wav");
    EXPECT_EQ(engine.Process(out.c_str(), 5, listing.c_str(), 0, nullptr, nullptr, nullptr, nullptr), 0);
    return (read_file(out).size() - 44) / 32.0;
}

// A plosive without its closure line, first or later in a listing, is
// spoken with a closure of its own (the build's voice: recorded through mbrola).
TEST(SynthesisOfTheBuildsVoice, APlosiveWithoutItsClosureIsSpoken) {
    if (!file_exists(KELVARA_DATA_DIR "voices/female.ind")) GTEST_SKIP() << "the build's voice was not recorded (no mbrola)";
    PrivateHome home;
    TempDir temp;
    Morvent engine("74", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 0);
    engine.ChangeVoice(nullptr, "female");
    ASSERT_TRUE(engine.HasInventory());
    const std::vector<std::vector<Soundinfo>> cases = {
        {flat("p", 80, 110), flat("a", 120, 110), flat("_p", 60, 110), flat("p", 80, 110), flat("a", 120, 110),
         flat("pau", 200, 110)},
        {flat("pau", 100, 110), flat("a", 120, 110), flat("p", 80, 110), flat("a", 120, 110), flat("t", 80, 110),
         flat("a", 100, 110), flat("pau", 200, 110)},
    };
    for (const auto& list : cases) {
        double asked = 0;
        const double ms = spoken_ms(engine, temp, list, asked);
        EXPECT_GT(ms, 0.9 * asked) << list.size();
    }
}

// Long sounds of the build's voices last what the listing asks, as long
// pauses do (recorded through mbrola): before a pause, after a consonant whose
// periods come out longer than asked, and before a consonant.
TEST(SynthesisOfTheBuildsVoice, LongVowelsLastWhatTheyAsk) {
    PrivateHome home;
    TempDir temp;
    struct Case {
        const char* voice;
        std::vector<Soundinfo> sounds;
    };
    std::vector<Case> cases;
    for (const char* voice : {"female", "male"}) {
        const std::vector<std::vector<Soundinfo>> listings = {
            {flat("pau", 100, 110), flat("m", 80, 110), flat("a", 3000, 110), flat("pau", 200, 110)},
            {flat("pau", 100, 110), flat("z", 80, 110), flat("o:", 8000, 110), flat("pau", 200, 110)},
            {flat("pau", 100, 110), flat("z", 80, 110), flat("o:", 8000, 110), flat("z", 80, 110),
             flat("pau", 200, 110)},
            {flat("pau", 100, 110), flat("a:", 1500, 110), flat("n", 2000, 110), flat("pau", 200, 110)},
            {flat("pau", 100, 110), flat("s", 3000, 110), flat("pau", 200, 110)},
        };
        for (const auto& l : listings) cases.push_back({voice, l});
    }
    for (const Case& c : cases) {
        if (!file_exists(std::string(KELVARA_DATA_DIR "voices/") + c.voice + ".ind"))
            GTEST_SKIP() << "the build's voice " << c.voice << " was not recorded (no mbrola)";
        Morvent engine("74", KELVARA_DATA_DIR, temp.path().c_str(), 0, 0, 1, 0);
        engine.ChangeVoice(nullptr, c.voice);
        ASSERT_TRUE(engine.HasInventory());
        double asked = 0;
        const double ms = spoken_ms(engine, temp, c.sounds, asked);
        std::string names;
        for (const Soundinfo& s : c.sounds) names += " " + s.name;
        EXPECT_NEAR(ms, asked, asked * 0.02) << c.voice << names;
    }
}

}  // namespace
