/*
 * Tests the duration-correction helpers and the correction pass. It covers the fixed fallbacks and
 * log lines when a feature array is null, as well as power_mean and fit_exponent on equal weights.
 * It also runs duration_correction on a period list, where a run's factor is spread over the
 * periods before it and periods of 2000 samples end the pass early.
 */
#include "duration_correction.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DurationCorrection, MissingFeaturesGiveTheFixedDefaults) {
    // Collects log output for the whole test, so the messages from the null-input calls below can
    // be searched.
    LogCapture log;
    const float a[2] = {0, 3}, b[2] = {4, 3};
    EXPECT_FLOAT_EQ(euclid_distance(a, b, 2), 4.0f);
    // A null feature array gives a distance of 1 and a correlation of 0.5 instead of a computed
    // value.
    EXPECT_FLOAT_EQ(euclid_distance(nullptr, b, 2), 1.0f);
    EXPECT_FLOAT_EQ(correlation(a, nullptr, 2), 0.5f);
    const float x[3] = {1, 2, 3}, y[3] = {2, 4, 6};
    // y is exactly 2x, so the correlation is 1.
    EXPECT_NEAR(correlation(x, y, 3), 1.0f, 1e-6);
    EXPECT_TRUE(null_features(nullptr, 0, 1).empty());
    const std::string text = log.text();
    EXPECT_NE(text.find("IN EUKLID:input NULL\n"), std::string::npos);
    EXPECT_NE(text.find(" IN CNS:KK:input NULL\n"), std::string::npos);
}

TEST(DurationCorrection, PowerMean) {
    // Mean of the powered values: (1^0.5 + 4^0.5) / 2 = 1.5; with exponent 1, (0 + 4) / 2 = 2.
    EXPECT_FLOAT_EQ(power_mean({1, 4}, 2, 0.5f), 1.5f);
    EXPECT_FLOAT_EQ(power_mean({0, 4}, 2, 1.0f), 2.0f);
}

TEST(DurationCorrection, EqualWeightsFitTheRunFactor) {
    // The constant weights of the four methods while features are missing.
    for (float w : {1000.0f, 20000.0f, 4.0f, std::pow(0.75f, 16.0f)}) {
        for (float r : {2.0f, 0.5f, 1.3f}) {
            std::vector<float> weights(6, w);
            // Whatever the shared weight, each entry but the last ends near r and the last is set
            // to 1.
            fit_exponent(weights, 6, r);
            for (int i = 0; i < 5; ++i) EXPECT_NEAR(weights[i], r, 2e-3 * r) << w << " " << r;
            EXPECT_FLOAT_EQ(weights[5], 1.0f);
        }
    }
    std::vector<float> one(4, 1000.0f);
    fit_exponent(one, 4, 1.0f);
    for (float v : one) EXPECT_FLOAT_EQ(v, 1.0f);
    std::vector<float> none;
    // An empty list with a count of 0 must return without touching anything.
    fit_exponent(none, 0, 2.0f);
}

TEST(DurationCorrection, ARunsFactorsGoToThePeriodsBeforeIt) {
    Periodlist periods;
    for (int i = 0; i < 40; ++i) {
        Periodinfo p;
        p.position = i * 100;
        p.length = 100;
        p.f0 = 160;
        p.amplitude = 1;
        p.duration_factor = i < 20 ? 2.0f : 1.0f;
        p.type = kPeriodVoiced;
        p.psola = 1;
        periods.add(p);
    }
    std::vector<int16_t> samples(4000, 100);
    Synthstate st;
    st.analysis_period = periods.get(1);
    st.next_analysis_index = 2;
    duration_correction(st, samples.data(), 4000, periods, 1);
    // The run of factor 2 (periods 4 to 20) closes at period 21: indices 3 to 19 receive it.
    EXPECT_FLOAT_EQ(periods.get(2).duration_factor, 2.0f);
    for (int i = 3; i <= 18; ++i) EXPECT_NEAR(periods.get(i).duration_factor, 2.0f, 4e-3) << i;
    EXPECT_FLOAT_EQ(periods.get(19).duration_factor, 1.0f);
    EXPECT_TRUE(st.has_previous_window);
}

TEST(DurationCorrection, LongPeriodsEndThePass) {
    Periodlist periods;
    for (int i = 0; i < 4; ++i) {
        Periodinfo p;
        p.position = i * 2000;
        p.length = 2000;
        p.duration_factor = 2.0f;
        p.type = kPeriodUnvoiced;
        periods.add(p);
    }
    std::vector<int16_t> samples(8000, 0);
    Synthstate st;
    st.analysis_period = periods.get(1);
    st.next_analysis_index = 2;
    duration_correction(st, samples.data(), 8000, periods, 0);
    EXPECT_EQ(st.next_analysis_index, 3);
    EXPECT_FALSE(st.has_previous_window);
}

}  // namespace
