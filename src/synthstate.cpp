#include "synthstate.h"

#include <cmath>

namespace {

constexpr int kRampLengths[] = {37, 40, 42, 45, 48, 51, 54, 57, 60, 64, 68, 72, 76, 80, 84,
                                88, 92, 96, 100, 105, 110, 115, 120, 130, 140, 150, 160, 170, 180};
constexpr int kRampCount = sizeof kRampLengths / sizeof kRampLengths[0];

// The stored ramps are computed once with the constant they were made with
// (3.14257, not pi), so that they come out exactly as tabulated.
const std::vector<uint16_t>& ramp_table(int r) {
    static const std::vector<std::vector<uint16_t>> tables = [] {
        std::vector<std::vector<uint16_t>> t(kRampCount);
        for (int r = 0; r < kRampCount; ++r) {
            const int L = kRampLengths[r];
            t[r].resize(L);
            for (int i = 0; i < L; ++i)
                t[r][i] = static_cast<uint16_t>(65535.0 * (1.0 + std::cos(3.14257 * i / (L - 1))) / 2.0);
        }
        return t;
    }();
    return tables[r];
}

int16_t clip16(int32_t v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

}  // namespace

std::vector<uint16_t> ramp_window(int n) {
    std::vector<uint16_t> w;
    if (n <= 0) return w;
    w.assign(n, 0);
    if (n < kRampLengths[0]) {
        const std::vector<uint16_t>& ramp = ramp_table(0);
        for (int i = 0; i < n; ++i) w[i] = ramp[i * kRampLengths[0] / n];
        return w;
    }
    int r = kRampCount - 1;
    while (kRampLengths[r] > n) --r;
    const std::vector<uint16_t>& ramp = ramp_table(r);
    const int L = kRampLengths[r];
    const int k = (n - L) / 2;
    for (int i = 0; i < k; ++i) w[i] = 65535;
    for (int i = 0; i < L; ++i) w[k + i] = ramp[i];
    return w;
}

int crossfade(const int16_t* a, int16_t* b, int n) {
    if (n <= 0 || !a || !b) return n < 0 ? 0 : n;
    const std::vector<uint16_t> w = ramp_window(n);
    for (int i = 0; i < n; ++i) {
        const int32_t out = (static_cast<int32_t>(w[i]) * a[i]) >> 16;
        const int32_t in = (static_cast<int32_t>(w[n - 1 - i]) * b[i]) >> 16;
        b[i] = clip16(out + in);
    }
    return n;
}
