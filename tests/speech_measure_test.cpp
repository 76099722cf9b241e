#include "speech_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const int kRate = 16000;

// A vowel-like signal: a pulse train through a decaying resonance.
std::vector<int16_t> voiced(double hz, double ms, double amplitude = 8000) {
    std::vector<int16_t> s(static_cast<size_t>(ms * kRate / 1000));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        phase += hz / kRate;
        const double t = phase - std::floor(phase);  // time since the pulse, in periods
        s[i] = static_cast<int16_t>(amplitude * std::exp(-6 * t) * std::cos(2 * M_PI * 700 * t / hz));
    }
    return s;
}

}  // namespace

TEST(SpeechMeasure, PhonemeFileLengthAndContour) {
    const auto pho = read_pho("; comment\n_ 100\na 200 0 100 100 200\n\nn 100 50 150\n_ 100\n");
    ASSERT_EQ(pho.size(), 4u);
    EXPECT_DOUBLE_EQ(pho_ms(pho), 500);
    EXPECT_DOUBLE_EQ(pho_pitch(pho, 50), 100);    // before the first point: the first
    EXPECT_DOUBLE_EQ(pho_pitch(pho, 200), 150);   // between the points of one sound
    EXPECT_DOUBLE_EQ(pho_pitch(pho, 325), 175);   // across sounds
    EXPECT_DOUBLE_EQ(pho_pitch(pho, 480), 150);   // after the last: the last
    EXPECT_FALSE(pho_voiced_sound(pho, 50));
    EXPECT_TRUE(pho_voiced_sound(pho, 150));
    EXPECT_FALSE(pho_voiced_sound(pho, 600));
}

TEST(SpeechMeasure, PitchOfAFlatAndOfAnOctaveRichSignal) {
    for (const double hz : {110.0, 200.0, 310.0}) {
        const std::vector<double> f0 = frame_pitch(voiced(hz, 400), kRate);
        ASSERT_FALSE(f0.empty());
        for (size_t i = 1; i + 1 < f0.size(); ++i) EXPECT_NEAR(f0[i], hz, hz * 0.02) << hz << " frame " << i;
    }
    std::vector<int16_t> silence(kRate / 2, 0);
    for (double f : frame_pitch(silence, kRate)) EXPECT_EQ(f, 0);
    const auto pho = read_pho("a 400 0 200 100 200\n");
    EXPECT_NEAR(median_pitch_error(frame_pitch(voiced(210, 400), kRate), pho), 0.05, 0.01);
    EXPECT_EQ(median_pitch_error(frame_pitch(silence, kRate), pho), -1);
}

TEST(SpeechMeasure, MelCepstralDistance) {
    const std::vector<int16_t> a = voiced(120, 300), b = voiced(120, 330);
    EXPECT_NEAR(mel_cepstral_distance(a, a, kRate), 0, 1e-9);
    // The same sound stretched in time stays close; a different one does not.
    EXPECT_LT(mel_cepstral_distance(a, b, kRate), 1.0);
    std::vector<int16_t> noise(a.size());
    uint32_t seed = 1;
    for (int16_t& v : noise) v = static_cast<int16_t>(static_cast<int>((seed = seed * 1103515245u + 12345u) >> 17) % 8000 - 4000);
    EXPECT_GT(mel_cepstral_distance(a, noise, kRate), 5.0);
    EXPECT_EQ(mel_cepstral_distance(a, std::vector<int16_t>(a.size(), 0), kRate), -1);
}

TEST(SpeechMeasure, ClicksAreStepsThatStandOut) {
    // A smooth vowel-like wave of three harmonics.
    std::vector<int16_t> s(kRate / 5);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[i] = static_cast<int16_t>(3000 * (std::sin(2 * M_PI * 150 * t) + 0.5 * std::sin(2 * M_PI * 450 * t) +
                                            0.3 * std::sin(2 * M_PI * 1050 * t)));
    }
    EXPECT_TRUE(sample_step_clicks(s, kRate, 2.0, 1000).empty());
    // A jump of the waveform by 12000 in the middle of the vowel.
    for (size_t i = s.size() / 2; i < s.size(); ++i) s[i] = static_cast<int16_t>(s[i] / 2 + 12000);
    const std::vector<long> clicks = sample_step_clicks(s, kRate, 2.0, 1000);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], static_cast<long>(s.size() / 2));
}
