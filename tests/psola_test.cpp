#include "psola.h"

#include "inventory.h"
#include "signal_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <numeric>

namespace {

constexpr int kKhz = 16;

// Glottal-like pulses every `period` samples: a damped resonance from each onset.
std::vector<int16_t> pulses(int periods, int period) {
    std::vector<int16_t> x(static_cast<size_t>(periods) * period, 0);
    for (int p = 0; p < periods; ++p)
        for (int t = 0; t < period; ++t)
            x[p * period + t] =
                static_cast<int16_t>(12000 * std::exp(-t / 12.0) * std::cos(2 * M_PI * 700 * t / (kKhz * 1000.0)));
    return x;
}

// Output periods as concatenation and interpolation leave them: one per
// analysis period, with target F0, duration factor and gain.
void fill(Periodlist& list, int periods, int length, int f0, float factor, float gain = 1.0f) {
    for (int i = 0; i < periods; ++i) {
        Periodinfo p;
        p.position = i * length;
        p.length = length;
        p.f0 = static_cast<int16_t>(f0);
        p.amplitude = gain;
        p.duration_factor = factor;
        p.type = kPeriodVoiced;
        p.psola = 1;
        list.add(p);
    }
}

Sampleformat bare(float preemphasis = 0.0f) {
    Sampleformat f;
    f.khz = kKhz;
    f.preemphasis = preemphasis;
    f.audio_kind = 0;
    return f;
}

std::vector<int16_t> read_samples(FILE* f) {
    std::fflush(f);
    const long n = std::ftell(f);
    std::rewind(f);
    std::vector<int16_t> out(static_cast<size_t>(n / 2));
    if (!out.empty()) {
        EXPECT_EQ(std::fread(out.data(), 2, out.size(), f), out.size());
    }
    return out;
}

// Renders `units` runs of samples one PSOLA call each, as the driver does.
std::vector<int16_t> render(Periodlist& periods, const std::vector<std::vector<int16_t>>& units, int method,
                            const Sampleformat& format, int* last = nullptr) {
    Synthstate st;
    Marklist markers;
    FILE* out = std::tmpfile();
    int index = 1;
    for (size_t u = 0; u < units.size(); ++u) {
        index = PSOLA(st, units[u], static_cast<int>(units[u].size()), periods, index, markers, out, nullptr, nullptr,
                      u == 0 ? 1 : 0, format, method, 2 * kKhz + 3, 0.5f, 0);
        if (index == -1) break;
    }
    if (last) *last = index;
    std::vector<int16_t> s = read_samples(out);
    std::fclose(out);
    return s;
}

TEST(Psola, CopyReproducesTheSamples) {
    const std::vector<int16_t> x = pulses(30, 100);
    Periodlist periods;
    fill(periods, 30, 100, 160, 1.0f);
    int last = 0;
    const std::vector<int16_t> y = render(periods, {x}, kMethodCopy, bare(), &last);
    EXPECT_EQ(last, -1);
    ASSERT_EQ(y.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i], 2 + std::abs(x[i]) / 1000) << i;
}

TEST(Psola, CopyGivesTheSameSamplesInOneCallOrMany) {
    const std::vector<int16_t> x = pulses(30, 100);
    Periodlist one, many;
    fill(one, 30, 100, 160, 1.0f);
    fill(many, 30, 100, 160, 1.0f);
    const std::vector<int16_t> whole = render(one, {x}, kMethodCopy, bare());
    std::vector<std::vector<int16_t>> parts;
    for (int u = 0; u < 3; ++u) parts.emplace_back(x.begin() + u * 1000, x.begin() + (u + 1) * 1000);
    EXPECT_EQ(render(many, parts, kMethodCopy, bare()), whole);
}

TEST(Psola, TimeDomainFollowsTheTargetPitchAndKeepsTheDuration) {
    struct Case {
        int f0;
        int period;  // expected output period at 16 kHz
    } cases[] = {{200, 80}, {120, 133}, {160, 100}};
    for (const Case& c : cases) {
        // A period of signal past the last mark, so that the last period's
        // window lies in the input and the whole duration can be made.
        const std::vector<int16_t> x = pulses(61, 100);
        Periodlist periods;
        fill(periods, 60, 100, c.f0, 1.0f);
        periods.add(Periodinfo::end());
        const std::vector<int16_t> y = render(periods, {x}, kMethodPsola, bare());
        EXPECT_NEAR(static_cast<double>(y.size()), 6000.0, 6000 * 0.02) << c.f0;
        const std::vector<int16_t> middle(y.begin() + 1000, y.end() - 1000);
        EXPECT_NEAR(period_of(middle, 50, 180), c.period, c.period * 0.03) << c.f0;
    }
}

// A strictly periodic source without a mean, with a slowly decaying
// resonance so that neighbouring periods overlap in every window.
std::vector<int16_t> ringing(int periods, int period) {
    std::vector<double> one(period);
    for (int t = 0; t < period; ++t)
        one[t] = std::exp(-t / 30.0) * std::cos(2 * M_PI * 900 * t / (kKhz * 1000.0)) +
                 0.6 * std::exp(-t / 30.0) * std::cos(2 * M_PI * 2300 * t / (kKhz * 1000.0));
    const double mean = std::accumulate(one.begin(), one.end(), 0.0) / period;
    std::vector<int16_t> x(static_cast<size_t>(periods) * period);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>(std::lround(9000 * (one[i % period] - mean)));
    return x;
}

// Amplitude of the component at `cycles` cycles per `length` samples.
double component(const std::vector<int16_t>& y, size_t from, size_t length, double cycles) {
    double re = 0, im = 0;
    for (size_t n = 0; n < length; ++n) {
        re += y[from + n] * std::cos(2 * M_PI * cycles * n / length);
        im -= y[from + n] * std::sin(2 * M_PI * cycles * n / length);
    }
    return std::hypot(re, im) / length;
}

TEST(Psola, AMovedPitchKeepsTheSourcesMeanAndEnvelope) {
    // Raised and lowered from a source period of 80 samples (200 Hz).
    for (int f0 : {235, 170, 150}) {
        const std::vector<int16_t> x = ringing(120, 80);
        Periodlist periods;
        fill(periods, 120, 80, f0, 1.0f);
        const std::vector<int16_t> y = render(periods, {x}, kMethodPsola, bare());
        const int period = 1000 * kKhz / f0;
        const size_t from = 1000, length = static_cast<size_t>(period) * 60;
        ASSERT_GT(y.size(), from + length) << f0;
        const double level = component(y, from, length, 60);
        // No offset: the mean stays far below the first harmonic.
        EXPECT_LT(component(y, from, length, 0), 0.01 * level) << f0;
        // Each harmonic up to 4 kHz keeps the source envelope within 6 dB:
        // no notch between the source's harmonics.
        double worst = 0;
        for (int k = 1; k * f0 < 4000; ++k) {
            const double f = k * f0;
            double re = 0, im = 0;
            for (int t = 0; t < 80; ++t) {
                re += x[t] * std::cos(2 * M_PI * f * t / (kKhz * 1000.0));
                im -= x[t] * std::sin(2 * M_PI * f * t / (kKhz * 1000.0));
            }
            const double envelope = std::hypot(re, im) / period;
            const double got = component(y, from, length, 60.0 * k);
            worst = std::max(worst, std::abs(20 * std::log10((got + 1e-9) / (envelope + 1e-9))));
        }
        EXPECT_LT(worst, 6.0) << f0;
    }
}

TEST(Psola, DurationFactorsStretchAndShrinkTheOutput) {
    for (float factor : {2.0f, 0.5f, 1.5f}) {
        const std::vector<int16_t> x = pulses(160, 100);
        Periodlist periods;
        fill(periods, 160, 100, 160, factor);
        const std::vector<int16_t> y = render(periods, {x}, kMethodPsola, bare());
        EXPECT_NEAR(static_cast<double>(y.size()), 16000.0 * factor, 16000.0 * factor * 0.02) << factor;
    }
}

// A sound's periods last their stretch in sum whatever windows the target
// pitch gives them: a sound that skips periods does not lend the stretch of
// the next, and the last repeatable period of a sound pays for itself and for
// the faded ones after it.
TEST(Psola, EachSoundOfARunLastsItsStretch) {
    struct Sound {
        int periods;
        int f0;  // 110 Hz: windows of 145 samples from periods of 80; 0: a pause
        float factor;
        int faded;  // last periods that may not be repeated
    };
    struct Case {
        const char* what;
        std::vector<Sound> sounds;
    } cases[] = {
        {"skipping sound before a stretched one", {{20, 110, 0.7f, 0}, {20, 110, 10.0f, 1}, {10, 0, 1.0f, 10}}},
        {"faded end before a pause", {{20, 110, 1.0f, 0}, {10, 110, 12.0f, 1}, {10, 0, 1.0f, 10}}},
        {"faded end at the sentence's end", {{20, 110, 1.0f, 0}, {10, 110, 12.0f, 2}}},
    };
    constexpr int kLength = 80;
    for (const Case& c : cases) {
        Periodlist periods;
        double asked = 0;
        int at = 0;
        for (const Sound& sound : c.sounds) {
            for (int i = 0; i < sound.periods; ++i, at += kLength) {
                Periodinfo p;
                p.position = at;
                p.length = kLength;
                p.f0 = static_cast<int16_t>(sound.f0);
                p.amplitude = 1.0f;
                p.duration_factor = sound.factor;
                p.type = sound.f0 > 0 ? kPeriodVoiced : kPeriodUnvoiced;
                p.psola = i < sound.periods - sound.faded ? 1 : 0;
                periods.add(p);
            }
            asked += sound.periods * kLength * sound.factor;
        }
        Periodinfo end;
        end.position = at;
        end.length = 0;
        end.type = kPeriodEnd;
        periods.add(end);
        // Samples past the last mark, so that its window is there.
        const std::vector<int16_t> x = pulses(at / kLength + 2, kLength);
        const std::vector<int16_t> y = render(periods, {x}, kMethodPsola, bare());
        EXPECT_NEAR(static_cast<double>(y.size()), asked, asked * 0.02) << c.what;
    }
}

TEST(Psola, PausePeriodsAreCopiedWithoutGain) {
    std::vector<int16_t> x = pulses(10, 100);
    Periodlist periods;
    fill(periods, 10, 100, 160, 1.0f, 0.0f);
    const std::vector<int16_t> y = render(periods, {x}, kMethodPsola, bare());
    ASSERT_EQ(y.size(), x.size());
    EXPECT_EQ(y, x);
}

TEST(Psola, GainScalesTheOutput) {
    const std::vector<int16_t> x = pulses(20, 100);
    Periodlist periods;
    fill(periods, 20, 100, 160, 1.0f, 0.5f);
    const std::vector<int16_t> y = render(periods, {x}, kMethodPsola, bare());
    EXPECT_NEAR(rms(y) / rms(x), 0.5, 0.05);
}

TEST(Psola, OddPitchStaysInsideTheBuffers) {
    // Targets of 20 and 5000 Hz, then a unit without samples and a short one.
    for (int f0 : {20, 5000, 32767}) {
        for (int method : {kMethodPsola, kMethodRelpPsola, kMethodRelpResize}) {
            const std::vector<int16_t> x = pulses(40, 100);
            Periodlist periods;
            fill(periods, 40, 100, f0, 1.0f);
            const std::vector<int16_t> head(x.begin(), x.begin() + 1000), tail(x.begin() + 1030, x.end());
            std::vector<int16_t> y =
                render(periods, {head, {}, std::vector<int16_t>(x.begin() + 1000, x.begin() + 1030), tail}, method,
                       bare());
            EXPECT_FALSE(y.empty()) << f0 << " " << method;
            EXPECT_LT(y.size(), 4 * x.size()) << f0 << " " << method;
        }
    }
}

TEST(Psola, AFirstUnitShorterThanItsFirstPeriodEndsTheSentence) {
    const std::vector<int16_t> x = pulses(5, 100);
    Periodlist periods;
    fill(periods, 5, 100, 160, 1.0f);
    int last = 0;
    EXPECT_TRUE(render(periods, {std::vector<int16_t>(x.begin(), x.begin() + 30)}, kMethodPsola, bare(), &last).empty());
    EXPECT_EQ(last, -1);
}

TEST(Psola, RelpMethodsGiveFiniteStableOutput) {
    for (int method : {kMethodRelpPsola, kMethodRelpResize}) {
        for (int f0 : {160, 200, 110}) {
            const std::vector<int16_t> x = pulses(60, 100);
            Periodlist periods;
            fill(periods, 60, 100, f0, 1.0f);
            std::vector<std::vector<int16_t>> parts;
            for (int u = 0; u < 3; ++u) parts.emplace_back(x.begin() + u * 2000, x.begin() + (u + 1) * 2000);
            const std::vector<int16_t> y = render(periods, parts, method, bare());
            EXPECT_GT(y.size(), 3000u) << method << " " << f0;
            EXPECT_GT(rms(y), 0.05 * rms(x)) << method << " " << f0;
            EXPECT_LT(rms(y), 4 * rms(x)) << method << " " << f0;
        }
    }
}

TEST(Psola, DurationCorrectionKeepsTheDuration) {
    for (int correction : {0, 1, 2, 3}) {
        const std::vector<int16_t> x = pulses(60, 100);
        Periodlist periods;
        fill(periods, 30, 100, 160, 1.0f);
        for (int i = 30; i < 60; ++i) {
            Periodinfo p;
            p.position = i * 100;
            p.length = 100;
            p.f0 = 160;
            p.amplitude = 1;
            p.duration_factor = 2.0f;
            p.type = kPeriodVoiced;
            p.psola = 1;
            periods.add(p);
        }
        std::vector<std::vector<int16_t>> parts = {std::vector<int16_t>(x.begin(), x.begin() + 3000),
                                                   std::vector<int16_t>(x.begin() + 3000, x.end())};
        const std::vector<int16_t> y = render(periods, parts, kMethodPsola + 10 * (correction + 1), bare());
        EXPECT_NEAR(static_cast<double>(y.size()), 9000.0, 9000 * 0.05) << correction;
    }
}

TEST(SampleCoding, ByteOrderBitsAndPreemphasis) {
    const int16_t s[] = {0x0102, -2};
    int16_t h = 0;
    Sampleformat f = bare();
    EXPECT_EQ(code_samples(s, 2, f, h), (std::vector<uint8_t>{0x02, 0x01, 0xFE, 0xFF}));
    f.audio_kind = 2;
    EXPECT_EQ(code_samples(s, 2, f, h), (std::vector<uint8_t>{0x01, 0x02, 0xFF, 0xFE}));
    f = bare();
    f.bits = 8;
    f.mulaw = 0;
    const int16_t lin[] = {-32768, 0, 32767};
    EXPECT_EQ(code_samples(lin, 3, f, h), (std::vector<uint8_t>{0, 128, 255}));
    f.mulaw = 1;
    EXPECT_EQ(code_samples(lin, 3, f, h), (std::vector<uint8_t>{mulaw_encode(-32768), 0xFF, 0x80}));
    // Preemphasis: x - trunc(c * previous), the history carried across calls.
    f = bare(0.5f);
    h = 0;
    const int16_t p1[] = {1000, 1000}, p2[] = {-1000};
    EXPECT_EQ(code_samples(p1, 2, f, h), (std::vector<uint8_t>{0xE8, 0x03, 0xF4, 0x01}));  // 1000, 500
    EXPECT_EQ(code_samples(p2, 1, f, h), (std::vector<uint8_t>{0x24, 0xFA}));              // -1500
    f.no_write = 1;
    EXPECT_TRUE(code_samples(p2, 1, f, h).empty());
}

TEST(MuLaw, CodesAsG711) {
    struct Case {
        int sample;
        uint8_t code;
    } cases[] = {{0, 0xFF}, {-1, 0x7F}, {32767, 0x80}, {-32768, 0x00}, {40000, 0x80}, {100, 0xF2}, {-100, 0x72}};
    for (const Case& c : cases) EXPECT_EQ(mulaw_encode(c.sample), c.code) << c.sample;
    // The inventory's expansion inverts it to within the segment's step.
    for (int v = -32000; v <= 32000; v += 997) {
        const int back = mulaw_expand(mulaw_encode(v));
        EXPECT_LE(std::abs(back - v), std::max(8, std::abs(v) / 16)) << v;
    }
}

TEST(TargetWindow, VoicedPeriodsUseTheTargetPitch) {
    Periodinfo p;
    p.length = 100;
    p.f0 = 200;
    p.type = kPeriodVoiced;
    EXPECT_EQ(target_window(p, 16, kMethodPsola), 80);
    EXPECT_EQ(target_window(p, 16, kMethodCopy), 100);
    p.type = kPeriodUnvoiced;
    EXPECT_EQ(target_window(p, 16, kMethodPsola), 100);
    p.type = kPeriodVoiced;
    p.f0 = 0;
    EXPECT_EQ(target_window(p, 16, kMethodPsola), 100);
}

}  // namespace

namespace {

// The analysis periods each output period is made from, read from the
// period labels: every period carries its own index in its gain.
std::vector<int> period_sequence(float factor) {
    // A period of signal past the last mark: the last period can be made
    // or passed over as the stretch asks, not as the input's end allows.
    const std::vector<int16_t> x = pulses(41, 100);
    Periodlist periods;
    for (int i = 0; i < 40; ++i) {
        Periodinfo p;
        p.position = i * 100;
        p.length = 100;
        p.f0 = 160;  // target windows equal to the analysis lengths
        p.amplitude = 1.0f + (i + 1) / 1000.0f;
        p.duration_factor = factor;
        p.type = kPeriodVoiced;
        p.psola = 1;
        periods.add(p);
    }
    periods.add(Periodinfo::end());
    Synthstate st;
    Marklist markers;
    FILE* labels = std::tmpfile();
    PSOLA(st, x, 4100, periods, 1, markers, nullptr, labels, nullptr, 1, bare(), kMethodPsola, 35, 0.5f, 0);
    return labelled_periods(labels);
}

TEST(Psola, DoubleDurationRepeatsEverySecondPeriod) {
    const std::vector<int> seq = period_sequence(2.0f);
    ASSERT_GT(seq.size(), 60u);
    // After the start each analysis period is made twice in a row.
    for (int period = seq[5]; period < seq[5] + 25; ++period)
        EXPECT_EQ(std::count(seq.begin(), seq.end(), period), 2) << period;
    for (size_t i = 1; i < seq.size(); ++i) EXPECT_LE(seq[i] - seq[i - 1], 1) << i;
}

TEST(Psola, HalfDurationSkipsEverySecondPeriod) {
    const std::vector<int> seq = period_sequence(0.5f);
    ASSERT_GT(seq.size(), 15u);
    ASSERT_LT(seq.size(), 25u);
    // The last period is made whenever it is reached: the sentence's end
    // follows it, and there is nothing to pass over to.
    for (size_t i = 3; i + 2 < seq.size(); ++i) EXPECT_EQ(seq[i + 1] - seq[i], 2) << i;
    EXPECT_EQ(seq.back(), 40);
}

}  // namespace
