/*
 * Tests join optimisation. optimize_method picks a feature method from a keyword string. The
 * transform helpers (real FFT, log power spectrum, mel filter bank, cepstra, linear prediction)
 * turn a frame of samples into features. optimize_join searches frame pairs of two signals and
 * moves both join points to the best pair. noise() gives reproducible signals, so a copied frame
 * has distance 0 to its original, and an unknown method falls back to cuts at 30 percent of each
 * length.
 */
#include "optimize.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <complex>

namespace {

// A linear congruential step; bits 16 and up, taken modulo 20001 and shifted down by 10000, give
// samples from -10000 to 10000, the same sequence for the same seed.
std::vector<int16_t> noise(int n, uint32_t seed) {
    std::vector<int16_t> x(n);
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        x[i] = static_cast<int16_t>(static_cast<int>((seed >> 16) % 20001) - 10000);
    }
    return x;
}

TEST(Optimize, MethodKeywords) {
    EXPECT_EQ(optimize_method("MEL-CEPSTRUM"), OptimizeMethod::mel_cepstrum);
    // The choice follows a precedence, not the order in the text: FFT-CEPSTRUM wins over
    // MEL-CEPSTRUM, and MEL-CEPSTRUM wins over FFT-SPECTRUM even though FFT-SPECTRUM comes first.
    EXPECT_EQ(optimize_method("FFT-CEPSTRUM MEL-CEPSTRUM"), OptimizeMethod::fft_cepstrum);
    EXPECT_EQ(optimize_method("MEL-FILTERBANK+MEL-CEPSTRUM"), OptimizeMethod::mel_filterbank);
    EXPECT_EQ(optimize_method("FFT-SPECTRUM"), OptimizeMethod::fft_spectrum);
    EXPECT_EQ(optimize_method("FFT-SPECTRUM MEL-CEPSTRUM"), OptimizeMethod::mel_cepstrum);
    EXPECT_EQ(optimize_method("xy"), OptimizeMethod::none);
}

TEST(Optimize, TransformMatchesTheDefinition) {
    EXPECT_EQ(ilog2(256), 8);
    // ilog2 rounds up, so 257 gives 9, while 256 gives 8 and 1 gives 0.
    EXPECT_EQ(ilog2(257), 9);
    EXPECT_EQ(ilog2(1), 0);
    const int n = 64;
    const std::vector<int16_t> s = noise(n, 7);
    std::vector<float> x(s.begin(), s.end());
    std::vector<float> re, im;
    real_fft(x.data(), n, re, im);
    ASSERT_EQ(re.size(), static_cast<size_t>(n / 2));
    for (int k = 0; k < n / 2; ++k) {
        std::complex<double> sum = 0;
        for (int j = 0; j < n; ++j) sum += static_cast<double>(x[j]) * std::polar(1.0, -2 * M_PI * j * k / n);
        // Each of the n/2 bins is checked against the direct sum of x[j]·e^(-2πijk/n), within 0.1
        // percent of its size plus 0.5.
        EXPECT_NEAR(re[k], sum.real(), 1e-3 * std::abs(sum) + 0.5) << k;
        EXPECT_NEAR(im[k], sum.imag(), 1e-3 * std::abs(sum) + 0.5) << k;
    }
}

TEST(Optimize, LogPowerSpectrumPeaksAtTheTone) {
    std::vector<float> x(256);
    for (int i = 0; i < 256; ++i) x[i] = static_cast<float>(1000 * std::sin(2 * M_PI * 16 * i / 256));
    const std::vector<float> p = log_power_spectrum(x.data(), 256);
    ASSERT_EQ(p.size(), 256u);
    int peak = 0;
    for (int i = 0; i < 128; ++i)
        if (p[i] > p[peak]) peak = i;
    EXPECT_EQ(peak, 16);
    // A sine of amplitude 1000 at bin 16 of 256 has a transform magnitude of 1000·256/2 = 128000,
    // so its log power is 10·log10(128000²), about 102.1.
    EXPECT_NEAR(p[16], 10 * std::log10(128000.0 * 128000.0), 0.1);
    // A length of 100 gives an empty spectrum, and a zero frame gives 0 at bin 3 instead of minus
    // infinity.
    EXPECT_TRUE(log_power_spectrum(x.data(), 100).empty());
    std::vector<float> zero(256, 0.0f);
    EXPECT_EQ(log_power_spectrum(zero.data(), 256)[3], 0.0f);
}

TEST(Optimize, FeatureSizes) {
    const std::vector<int16_t> s = noise(256, 3);
    int bands = 0;
    std::vector<float> x(s.begin(), s.end());
    std::vector<float> spectrum = log_power_spectrum(x.data(), 256);
    spectrum.resize(128);
    // 128 bins with the 8.0 argument give 30 mel bands, also returned through bands.
    EXPECT_EQ(mel_filterbank(spectrum.data(), 128, 8.0f, bands).size(), 30u);
    EXPECT_EQ(bands, 30);
    EXPECT_EQ(mel_cepstrum(spectrum.data(), 128, 8.0f, 16).size(), 16u);
    EXPECT_EQ(fft_cepstrum(spectrum.data(), 128, 16).size(), 16u);
    for (OptimizeMethod m : {OptimizeMethod::mel_cepstrum, OptimizeMethod::fft_cepstrum}) {
        for (float v : frame_features(s.data(), 256, m)) EXPECT_TRUE(std::isfinite(v));
    }
    EXPECT_EQ(frame_features(s.data(), 256, OptimizeMethod::fft_spectrum).size(), 128u);
}

TEST(Optimize, UnknownMethodTakesThirtyPercent) {
    const std::vector<int16_t> a = noise(1000, 1), b = noise(2000, 2);
    long pa = 1000, pb = 2000;
    LogCapture log;
    optimize_join(a.data(), pa, b.data(), pb, 16, 0, "SOMETHING");
    // Traced: 30 percent of 1000 and of 2000 are 300 and 600.
    EXPECT_EQ(pa, 300);
    EXPECT_EQ(pb, 600);
    EXPECT_NE(log.text().find("UNSUPPORTED OPTIMIZATION METHOD SOMETHING\n"), std::string::npos);
}

TEST(Optimize, FindsTheMatchingFramePair) {
    // B holds a copy of A's frame at 256 + 80 * 3 at 256 + 80 * 5: that pair has distance 0.
    const int F = 256;
    for (const char* method : {"MEL-CEPSTRUM", "MEL-FILTERBANK", "FFT-CEPSTRUM", "FFT-SPECTRUM"}) {
        const std::vector<int16_t> a = noise(2000, 11);
        std::vector<int16_t> b = noise(2400, 12);
        // 240 and 400 are three and five steps of 80 samples, so the copied frame starts at 496 in
        // A and at 656 in B.
        std::copy(a.begin() + F + 240, a.begin() + F + 240 + F, b.begin() + F + 400);
        long pa = 2000, pb = 2400;
        LogCapture log;
        optimize_join(a.data(), pa, b.data(), pb, 16, 0, method);
        EXPECT_EQ(pa, F + 240) << method;
        EXPECT_EQ(pb, F + 400) << method;
    }
}

TEST(Optimize, TheSoundsDurationLimitsTheRanges) {
    // A 40 ms sound: A's range ends at 480, B's starts 480 before its span minus one frame.
    const std::vector<int16_t> a = noise(3000, 5), b = noise(3000, 6);
    long pa = 3000, pb = 3000;
    LogCapture log;
    optimize_join(a.data(), pa, b.data(), pb, 16, 40, "FFT-SPECTRUM");
    EXPECT_GE(pa, 256);
    EXPECT_LE(pa, 480);
    EXPECT_GE(pb, 3000 - 256 - 480);
    // Too short a span for three frames: the fallback range from F to the span minus F.
    long qa = 600, qb = 600;
    // 600 samples cannot hold three frames of 256, so the range check logs and the fallback range
    // from 256 to 344 applies.
    optimize_join(a.data(), qa, b.data(), qb, 16, 0, "FFT-SPECTRUM");
    EXPECT_NE(log.text().find("SAMPANF1 > SAMPEND1\n"), std::string::npos);
    EXPECT_GE(qa, 256);
    EXPECT_LE(qa, 600 - 256);
}

TEST(Optimize, PredictionFeatures) {
    // A resonance at 1 kHz: the prediction spectrum peaks there.
    std::vector<float> x(256);
    uint32_t seed = 9;
    for (int i = 0; i < 256; ++i) {
        seed = seed * 1103515245u + 12345u;
        const float e = static_cast<float>(static_cast<int>((seed >> 16) % 2001) - 1000);
        // e is the noise; the two feedback terms form a resonator with pole radius 0.9 (0.81 =
        // 0.9², 1.8 = 2·0.9) at 1000 Hz of a 16000 Hz rate.
        x[i] = e + (i > 0 ? 1.8f * std::cos(2 * static_cast<float>(M_PI) * 1000 / 16000) * x[i - 1] : 0) -
               (i > 1 ? 0.81f * x[i - 2] : 0);
    }
    const std::vector<float> a = lpc18(x.data(), 256);
    // Order 18: 19 coefficients, with a[0] fixed to 1.
    ASSERT_EQ(a.size(), 19u);
    EXPECT_FLOAT_EQ(a[0], 1.0f);
    const std::vector<float> s = lpc_log_spectrum(x.data(), 256);
    ASSERT_EQ(s.size(), 128u);
    EXPECT_NEAR(std::max_element(s.begin(), s.end()) - s.begin(), 16, 4);  // 1 kHz of 8 in 128 bins
    EXPECT_FLOAT_EQ(lpc_distance(a, a), 0.0f);
    // One pole at 0.5: c_n = 0.5^n / n.
    const std::vector<float> c = lpc_to_cepstrum({1.0f, -0.5f}, 4);
    EXPECT_NEAR(c[0], 0.5f, 1e-6);
    EXPECT_NEAR(c[1], 0.125f, 1e-6);
    // c[0] holds c_1 = 0.5; c_2 = 0.25/2 = 0.125 and c_4 = 0.0625/4.
    EXPECT_NEAR(c[3], 0.0625f / 4, 1e-6);
    const std::vector<int16_t> n = noise(2000, 4);
    EXPECT_EQ(mel_cepstrum_signal(n.data(), 2000, 16).size(), 16u);
    // 100 samples are too few and give no coefficients.
    EXPECT_TRUE(mel_cepstrum_signal(n.data(), 100, 16).empty());
    std::vector<float> f(n.begin(), n.end());
    // Averaged 256-sample frames over 2000 samples still give 128 bins, half a frame.
    EXPECT_EQ(avg_power_spectrum(f.data(), 2000, 256).size(), 128u);
}

}  // namespace
