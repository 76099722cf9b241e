#include "psola_spread.h"

#include "psola.h"
#include "signal_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

constexpr int kKhz = 16;

double spent(const std::vector<float>& share, const std::vector<int>& length, float factor) {
    double sum = 0;
    for (size_t k = 0; k < share.size(); ++k) sum += (1.0 + (factor - 1.0) * share[k]) * length[k];
    return sum;
}

TEST(RunShares, KeepTheRunsLengthAndSpareItsTransitions) {
    struct Case {
        const char* what;
        std::vector<double> change;
        std::vector<int> length;
        float factor;
    } cases[] = {
        {"squeezed onset", {0.8, 0.4, 0.01, 0.01, 0.01, 0.01}, {145, 145, 145, 145, 145, 145}, 0.5f},
        {"stretched onset", {0.8, 0.4, 0.01, 0.01, 0.01, 0.01}, {145, 145, 145, 145, 145, 145}, 1.6f},
        {"uneven lengths", {1.0, 0.02, 0.3, 0.0}, {60, 160, 90, 200}, 0.7f},
        {"hard squeeze, bounded", {2.0, 2.0, 0.0}, {80, 80, 80}, 0.3f},
        {"squeeze below the bound", {2.0, 2.0, 0.0}, {80, 80, 80}, 0.1f},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.change.size());
        std::vector<float> share(c.change.size());
        run_shares(c.change.data(), c.length.data(), n, c.factor, share.data());
        const double asked = c.factor * std::accumulate(c.length.begin(), c.length.end(), 0.0);
        EXPECT_NEAR(spent(share, c.length, c.factor), asked, 1e-3 * asked) << c.what;
        for (int k = 0; k < n; ++k) {
            EXPECT_GT(share[k], 0.0f) << c.what << " " << k;
            // A squeezed period keeps a fifth of its length, or the run's
            // factor where that is less.
            if (c.factor < 1.0f) {
                EXPECT_GE(1.0 + (c.factor - 1.0) * share[k], std::min(0.2, 1.0 * c.factor) - 1e-5) << c.what << " " << k;
            }
            for (int j = 0; j < n; ++j) {
                if (c.change[j] > c.change[k]) {
                    EXPECT_LE(share[j], share[k]) << c.what << " " << j << " " << k;
                }
            }
        }
    }
}

TEST(RunShares, EvenWhereNothingToSpread) {
    const double same[] = {0.1, 0.1, 0.1};
    const int length[] = {100, 100, 100};
    float share[3];
    run_shares(same, length, 3, 0.5f, share);
    for (float s : share) EXPECT_NEAR(s, 1.0f, 1e-6f);
    const double changing[] = {1.0, 0.0, 0.5};
    run_shares(changing, length, 3, 1.0f, share);  // no change to spread
    for (float s : share) EXPECT_EQ(s, 1.0f);
}

TEST(PeriodChange, SameSamplesNoneUnrelatedOne) {
    std::vector<int16_t> a(100), b(100), c(100);
    for (int t = 0; t < 100; ++t) {
        a[t] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * t / 100.0));
        b[t] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 7 * t / 100.0));
        c[t] = static_cast<int16_t>(-a[t]);
    }
    EXPECT_NEAR(period_change(a.data(), 100, a.data(), 100), 0.0, 1e-9);
    EXPECT_NEAR(period_change(a.data(), 100, b.data(), 100), 1.0, 0.01);
    EXPECT_NEAR(period_change(a.data(), 100, c.data(), 100), 2.0, 0.01);
    // Unequal lengths compare the shorter's samples.
    EXPECT_NEAR(period_change(a.data(), 100, a.data(), 60), 0.0, 1e-9);
}

// A transition: 16 periods that change all the way from one to the next
// (their polarity flips), then 24 periods of the same samples, and a period
// past the last mark.
constexpr int kPeriod = 100, kOnset = 16, kPeriods = 40;

std::vector<int16_t> onset_signal() {
    std::vector<int16_t> x(static_cast<size_t>(kPeriods + 1) * kPeriod);
    for (int p = 0; p <= kPeriods; ++p) {
        const double sign = p < kOnset && p % 2 ? -1.0 : 1.0;
        for (int t = 0; t < kPeriod; ++t)
            x[p * kPeriod + t] =
                static_cast<int16_t>(sign * 12000 * std::exp(-t / 15.0) * std::cos(2 * M_PI * 700 * t / (kKhz * 1000.0)));
    }
    return x;
}

// The periods each carry their index in their gain, as the labels show it.
void onset_periods(Periodlist& periods, float factor, int unvoiced_from = kPeriods) {
    for (int i = 0; i < kPeriods; ++i) {
        Periodinfo p;
        p.position = i * kPeriod;
        p.length = kPeriod;
        p.f0 = 160;
        p.amplitude = 1.0f + (i + 1) / 1000.0f;
        p.duration_factor = factor;
        p.type = i < unvoiced_from ? kPeriodVoiced : kPeriodUnvoiced;
        p.psola = 1;
        periods.add(p);
    }
    periods.add(Periodinfo::end());
}

TEST(SpreadLengthChange, TransitionsAndUnvoicedPeriodsTakeLessOfTheSqueeze) {
    const std::vector<int16_t> x = onset_signal();
    Periodlist periods;
    onset_periods(periods, 0.5f, 36);
    long done = 0;
    // Two calls as two units arrive: the second sets only the periods the
    // first could not see whole.
    spread_length_change(periods, 1, x.data(), 0, 20 * kPeriod + 50, done);
    EXPECT_EQ(done, 20 * kPeriod);
    const float early = periods.locate(3)->share;
    spread_length_change(periods, 1, x.data(), 0, static_cast<long>(x.size()), done);
    EXPECT_EQ(periods.locate(3)->share, early);
    EXPECT_EQ(done, kPeriods * kPeriod);
    double spent_first = 0, spent_second = 0;
    for (int i = 1; i <= kPeriods; ++i) {
        const Periodinfo& p = *periods.locate(i);
        (i <= 20 ? spent_first : spent_second) += (1.0 + (p.duration_factor - 1.0) * p.share) * p.length;
    }
    EXPECT_NEAR(spent_first, 0.5 * 20 * kPeriod, 1.0);
    EXPECT_NEAR(spent_second, 0.5 * 20 * kPeriod, 1.0);
    for (int i = 2; i < kOnset; ++i) EXPECT_LT(periods.locate(i)->share, periods.locate(25)->share) << i;
    EXPECT_LT(periods.locate(38)->share, periods.locate(30)->share);
}

// The labels' record of which analysis period each output period came from.
std::vector<int> rendered_periods(float factor, long& samples) {
    const std::vector<int16_t> x = onset_signal();
    Periodlist periods;
    onset_periods(periods, factor);
    Synthstate st;
    Marklist markers;
    Sampleformat f;
    f.khz = kKhz;
    f.preemphasis = 0.0f;
    FILE* labels = std::tmpfile();
    FILE* out = std::tmpfile();
    PSOLA(st, x, static_cast<int>(x.size()), periods, 1, markers, out, labels, nullptr, 1, f, kMethodPsola, 35, 0.5f, 0);
    samples = std::ftell(out) / 2;
    std::fclose(out);
    return labelled_periods(labels);
}

TEST(SpreadLengthChange, ASqueezedSoundKeepsMoreOfItsOnsetAndItsLength) {
    long samples = 0;
    const std::vector<int> seq = rendered_periods(0.5f, samples);
    // The sentence's last period is made whatever the stretch.
    EXPECT_NEAR(static_cast<double>(samples), 0.5 * kPeriods * kPeriod, kPeriod);
    // An even squeeze makes every second transition period: 8 of 16.
    int onset = 0;
    for (int i = 1; i <= kOnset; ++i) onset += std::count(seq.begin(), seq.end(), i) > 0;
    EXPECT_GE(onset, 10);
}

}  // namespace
