#include "synthstate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A stored ramp of length L as the tables hold it.
std::vector<uint16_t> stored_ramp(int L) {
    std::vector<uint16_t> r(L);
    for (int i = 0; i < L; ++i) r[i] = static_cast<uint16_t>(65535.0 * (1.0 + std::cos(3.14257 * i / (L - 1))) / 2.0);
    return r;
}

TEST(RampWindow, StoredLengthsComeOutExactly) {
    for (int L : {37, 40, 64, 105, 180}) {
        EXPECT_EQ(ramp_window(L), stored_ramp(L)) << L;
        EXPECT_EQ(ramp_window(L).front(), 65535);
        EXPECT_EQ(ramp_window(L).back(), 0);
    }
}

TEST(RampWindow, LengthsBetweenTablesAndBeyond) {
    // 41 samples: the ramp of 40 and one zero.
    std::vector<uint16_t> w41 = stored_ramp(40);
    w41.push_back(0);
    EXPECT_EQ(ramp_window(41), w41);
    // 200 samples: ten values 65535, the ramp of 180, ten zeros.
    std::vector<uint16_t> w200(10, 65535);
    const std::vector<uint16_t> r180 = stored_ramp(180);
    w200.insert(w200.end(), r180.begin(), r180.end());
    w200.insert(w200.end(), 10, 0);
    EXPECT_EQ(ramp_window(200), w200);
    // 47 samples: the ramp of 45 with one value in front and one zero after.
    const std::vector<uint16_t> w47 = ramp_window(47);
    ASSERT_EQ(w47.size(), 47u);
    EXPECT_EQ(w47[0], 65535);
    EXPECT_EQ(std::vector<uint16_t>(w47.begin() + 1, w47.end() - 1), stored_ramp(45));
    EXPECT_EQ(w47.back(), 0);
}

TEST(RampWindow, ShortWindowsResampleTheShortestRamp) {
    const std::vector<uint16_t> r37 = stored_ramp(37);
    const std::vector<uint16_t> w = ramp_window(10);
    ASSERT_EQ(w.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w[i], r37[i * 37 / 10]) << i;
    EXPECT_TRUE(ramp_window(0).empty());
    EXPECT_TRUE(ramp_window(-5).empty());
    EXPECT_EQ(ramp_window(1), std::vector<uint16_t>{65535});
}

TEST(Crossfade, FadesFromTheFirstRunIntoTheSecond) {
    const int n = 100;
    std::vector<int16_t> a(n, 10000), b(n, -10000);
    EXPECT_EQ(crossfade(a.data(), b.data(), n), n);
    const std::vector<uint16_t> w = ramp_window(n);
    for (int i = 0; i < n; ++i) {
        const int expected = ((w[i] * 10000) >> 16) + ((w[n - 1 - i] * -10000) >> 16);
        EXPECT_EQ(b[i], expected) << i;
    }
    EXPECT_NEAR(b[0], 10000, 1);
    EXPECT_NEAR(b[n - 1], -10000, 1);
}

TEST(Crossfade, IdenticalRunsStayAlmostUnchanged) {
    std::vector<int16_t> a(150), b(150);
    for (int i = 0; i < 150; ++i) a[i] = b[i] = static_cast<int16_t>(20000 * std::sin(i * 0.2));
    crossfade(a.data(), b.data(), 150);
    // The ramps' constant is not quite pi: the two weights sum to 65535 within 0.1 %.
    for (int i = 0; i < 150; ++i) EXPECT_NEAR(b[i], a[i], 2 + std::abs(a[i]) / 1000) << i;
}

}  // namespace
