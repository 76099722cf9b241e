// Measures taken on rendered speech in the waveform tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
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

// The analysis period each output period was made from, in order, read back
// from PSOLA's label stream (a test's amplitudes number the periods as
// 1 + n/1000); the stream is closed.
inline std::vector<int> labelled_periods(FILE* labels) {
    std::rewind(labels);
    std::vector<int> seq;
    long at;
    int sw, f0, type, psola, smoothing;
    float gain, df;
    while (std::fscanf(labels, "%ld %d %d %f %f %d %d %d", &at, &sw, &f0, &gain, &df, &type, &psola, &smoothing) == 8)
        seq.push_back(static_cast<int>(std::lround((gain - 1.0f) * 1000.0f)));
    std::fclose(labels);
    return seq;
}
