// Measures taken on rendered speech in the waveform tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// The lag between lo and hi with the strongest autocorrelation: the period.
inline int period_of(const std::vector<int16_t>& x, int lo, int hi) {
    int best = lo;
    double best_r = -1e300;
    for (int lag = lo; lag <= hi; ++lag) {
        double r = 0;
        for (size_t i = 0; i + lag < x.size(); ++i) r += static_cast<double>(x[i]) * x[i + lag];
        if (r > best_r) {
            best_r = r;
            best = lag;
        }
    }
    return best;
}

inline double rms(const std::vector<int16_t>& x) {
    double s = 0;
    for (int16_t v : x) s += static_cast<double>(v) * v;
    return x.empty() ? 0 : std::sqrt(s / x.size());
}
