// The sample kernels against their plain formulas, sample by sample, over
// lengths that leave every kind of remainder behind the wide steps and with
// the values where rounding, saturation and NaN differ.
#include "sample_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Saturates to the int16 range; the callers truncate first, so the cast only ever sees whole
// numbers.
int16_t clip(double v) { return static_cast<int16_t>(std::min(32767.0, std::max(-32768.0, v))); }

// The plain formula of a gain: the product bounded to 2^30, truncated; NaN
// comes out as the truncation of x86 gives it (the lowest int), clipped.
int16_t plain_scaled(float g, int16_t x) {
    // The product is taken in float, as the kernel takes it, then bounded to ±2^30 and truncated:
    // g = 0.9 and x = -3 give -2.7 and then -2, while g = 3e9 with x > 0 reaches the bound and
    // clips to 32767.
    const float p = g * x;
    if (p != p) return -32768;
    return clip(std::trunc(std::min(std::max(static_cast<double>(p), -1073741824.0), 1073741824.0)));
}

// Samples with the extremes, zeros and alternating signs, of any length.
std::vector<int16_t> samples(int n, int seed) {
    const int16_t edges[] = {0, 1, -1, 32767, -32768, 16384, -16385, 255, -256, 12345};
    std::vector<int16_t> v(static_cast<size_t>(n) + 1);
    // A xorshift generator started from a seed-dependent state makes every run repeat; every third
    // sample comes from edges, the others span all 16-bit values, and the extra last element is a
    // guard the kernels must leave alone.
    uint32_t r = 2463534242u + static_cast<uint32_t>(seed);
    for (size_t i = 0; i < v.size(); ++i) {
        r ^= r << 13, r ^= r >> 17, r ^= r << 5;
        v[i] = i % 3 == 0 ? edges[r % 10] : static_cast<int16_t>(r & 0xFFFF);
    }
    return v;
}

TEST(SampleKernels, GainsAreThePlainTruncatedProducts) {
    const float gains[] = {0.0f, 1.0f, 0.5f, 0.9f, 1.3f, 4.99f, -0.7f, 3e9f, -3e9f,
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float g : gains)
        for (int n = 0; n <= 40; ++n) {
            std::vector<int16_t> w = samples(n, n);
            const std::vector<int16_t> before = w;
            std::vector<int16_t> copy(w.size(), 5);
            // The copying and in-place forms must match the formula and each other; copy starts at
            // 5 so that any write at index n shows, and an infinite gain on a zero sample yields
            // NaN as well.
            scale_samples(before.data(), copy.data(), n, g);
            scale_samples(w.data(), n, g);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(w[i], plain_scaled(g, before[i])) << "g " << g << " n " << n << " i " << i;
                ASSERT_EQ(copy[i], w[i]);
            }
            ASSERT_EQ(w[n], before[n]) << "a sample past the end was changed";
            ASSERT_EQ(copy[n], 5);
        }
}

TEST(SampleKernels, MixIsTheSumOfTheShiftedProductsClipped) {
    for (int n = 0; n <= 40; ++n) {
        const std::vector<int16_t> a = samples(n, 7 * n + 1);
        std::vector<int16_t> b = samples(n, 7 * n + 2);
        std::vector<uint16_t> fall(static_cast<size_t>(n) + 1), rise(static_cast<size_t>(n) + 1);
        for (int i = 0; i <= n; ++i) {
            // Values above 65535 wrap in the uint16 cast, spreading the weights over the whole
            // range.
            fall[i] = static_cast<uint16_t>(i % 4 == 0 ? 65535 : i % 4 == 1 ? 0 : 40000 + 997 * i);
            rise[i] = static_cast<uint16_t>(65535 - fall[i] / 2);
        }
        const std::vector<int16_t> before = b;
        weighted_mix(fall.data(), rise.data(), a.data(), b.data(), n);
        for (int i = 0; i < n; ++i) {
            // Weights are fractions of 65536, and each product is shifted before the sum: fall
            // 65535 with a = -32768 gives -2147450880 >> 16 = -32768. Since rise = 65535 - fall /
            // 2, the two weights can sum past one, so the clip is reached.
            const int32_t want = ((static_cast<int32_t>(fall[i]) * a[i]) >> 16) + ((static_cast<int32_t>(rise[i]) * before[i]) >> 16);
            ASSERT_EQ(b[i], clip(want)) << "n " << n << " i " << i;
        }
        ASSERT_EQ(b[n], before[n]);
    }
}

// The one-pass gain and mix against the two passes it replaces: the gain's
// clipped sample is what the mix weighs.
TEST(SampleKernels, GainedMixIsTheMixOfTheGainedSamples) {
    const float gains[] = {1.0f, 0.6f, 1.7f, 4.99f, -0.3f, 3e9f, std::numeric_limits<float>::quiet_NaN()};
    for (float g : gains)
        for (int n = 0; n <= 40; ++n) {
            const std::vector<int16_t> a = samples(n, 5 * n + 3);
            const std::vector<int16_t> x = samples(n, 5 * n + 4);
            std::vector<uint16_t> fall(static_cast<size_t>(n) + 1), rise(static_cast<size_t>(n) + 1);
            for (int i = 0; i <= n; ++i) {
                fall[i] = static_cast<uint16_t>(i % 3 == 0 ? 65535 : 30000 + 1301 * i);
                // Here the two weights always sum to 65535.
                rise[i] = static_cast<uint16_t>(65535 - fall[i]);
            }
            std::vector<int16_t> want(static_cast<size_t>(n) + 1, 9), out(static_cast<size_t>(n) + 1, 9);
            scale_samples(x.data(), want.data(), n, g);
            weighted_mix(fall.data(), rise.data(), a.data(), want.data(), n);
            // The fused form reads the unscaled x together with g and writes into out, while want
            // holds the two-pass result built in place.
            weighted_mix(fall.data(), rise.data(), a.data(), x.data(), g, out.data(), n);
            for (int i = 0; i < n; ++i) ASSERT_EQ(out[i], want[i]) << "g " << g << " n " << n << " i " << i;
            ASSERT_EQ(out[n], 9) << "a sample past the end was changed";
        }
}

TEST(SampleKernels, PreemphasisSubtractsTheTruncatedPreviousSample) {
    for (float c : {0.4f, 0.9f, 0.97f, 1.0f, 2.5f, 1e9f})
        for (int n = 0; n <= 40; ++n) {
            const std::vector<int16_t> x = samples(n + 1, n + 100);
            std::vector<int16_t> out(static_cast<size_t>(n) + 1, 77);
            // Passing x + 1 lets x[0] serve as the sample before the first output, so out[i] =
            // x[i+1] - trunc(c × x[i]), clipped: with c = 0.97, previous 100 and current 50, the
            // product 97.00000x truncates to 97 and gives -47; c = 1e9 reaches the ±2^30 bound.
            preemphasise(x.data() + 1, n, c, out.data());
            for (int i = 0; i < n; ++i) {
                const double p = std::min(std::max(static_cast<double>(c * x[i]), -1073741824.0), 1073741824.0);
                ASSERT_EQ(out[i], clip(x[i + 1] - std::trunc(p))) << "c " << c << " n " << n << " i " << i;
            }
            ASSERT_EQ(out[n], 77);
        }
}

}  // namespace
