/*
 * Rewrites the duration factors of output periods so that, inside a run of periods sharing one
 * factor, each period's factor follows how much its sample window differs from the one before,
 * while the run's power mean stays at the shared factor. duration_correction walks the periods
 * from the state's analysis index, cuts windows from the fresh samples and scores each against the
 * last with weight_of. close_run hands a finished run's scores to fit_exponent and writes the
 * results back into the period list. The previous window and the held analysis period persist in
 * the state between calls.
 */
#include "duration_correction.h"

#include "diag.h"

#include <algorithm>
#include <cmath>

namespace {

// An empty feature vector becomes a null pointer, which euclid_distance and correlation answer
// with their logged fallback values.
const float* features_or_null(const std::vector<float>& f) { return f.empty() ? nullptr : f.data(); }

float weight_of(const std::vector<int16_t>& previous, const std::vector<int16_t>& window, int method) {
    // Both windows are compared over the shorter length; method 3 instead always reads 20 values.
    const int n = static_cast<int>(std::min(previous.size(), window.size()));
    const std::vector<float> a = null_features(previous.data(), n, method);
    const std::vector<float> b = null_features(window.data(), n, method);
    switch (method) {
    // The correlation is mapped from -1..1 to 0..1 and raised to 16, so only closely matching
    // windows stay near 1: a correlation of 0.9 gives 0.95^16, about 0.44.
    case 0: return std::pow((correlation(features_or_null(a), features_or_null(b), n) + 1.0f) * 0.5f, 16.0f);
    // Methods 1 and 2 turn distance into closeness; with null features the distance is the
    // fallback 1, giving 1000 or 20000.
    case 1: return 1000.0f / euclid_distance(features_or_null(a), features_or_null(b), n);
    case 2: return 20000.0f / euclid_distance(features_or_null(a), features_or_null(b), n);
    case 3: return 4.0f / euclid_distance(features_or_null(a), features_or_null(b), 20);
    default: return 1.0f;  // no measure: every period weighs the same
    }
}

void close_run(std::vector<float>& weights, int n, float r, int next_index, Periodlist& periods) {
    fit_exponent(weights, n, r);
    // An empty run was already left untouched by fit_exponent; nothing is logged or written.
    if (n <= 0) return;
    if (debug_level > 0) {
        log_printf("%6.4f %4d : ", r, n);
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            log_printf("%6.4f ", weights[i]);
            sum += weights[i];
        }
        log_printf("  =>   %6.4f\n", sum / n);
    }
    for (int i = 0; i < n; ++i) {
        // The run's weights land on the n periods ending two before next_index: with next_index 10
        // and n 3 they go to periods 5, 6 and 7, and indices below 1 are skipped.
        const int at = next_index - n - 2 + i;
        if (at < 1) continue;
        periods.get(at);
        Periodinfo* p = periods.current();
        // get may stop short of the index, so the factor is written only when the cursor really
        // reached it.
        if (p && periods.index() == at) p->duration_factor = weights[i];
    }
}

}  // namespace

std::vector<float> null_features(const int16_t*, int, int) { return {}; }

float euclid_distance(const float* a, const float* b, int n) {
    if (!a || !b) {
        log_printf("IN EUKLID:input NULL\n");
        return 1.0f;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += (a[i] - b[i]) * static_cast<double>(a[i] - b[i]);
    return static_cast<float>(std::sqrt(sum));
}

float correlation(const float* a, const float* b, int n) {
    if (!a || !b) {
        log_printf(" IN CNS:KK:input NULL\n");
        return 0.5f;
    }
    double sa = 0, sb = 0, sab = 0, saa = 0, sbb = 0;
    for (int i = 0; i < n; ++i) {
        sa += a[i];
        sb += b[i];
        sab += a[i] * static_cast<double>(b[i]);
        saa += a[i] * static_cast<double>(a[i]);
        sbb += b[i] * static_cast<double>(b[i]);
    }
    // Pearson's coefficient from running sums; a constant series makes d zero and gives 0 instead
    // of a division by zero.
    const double d = std::sqrt((n * saa - sa * sa) * (n * sbb - sb * sb));
    return d > 0 ? static_cast<float>((n * sab - sa * sb) / d) : 0.0f;
}

float power_mean(const std::vector<float>& values, int n, float x) {
    if (n <= 0) return 0.0f;
    double sum = 0.0;
    // A zero value adds 0 for a positive exponent and 1 otherwise, so a negative exponent never
    // meets pow(0, x).
    for (int i = 0; i < n; ++i) sum += values[i] == 0.0f ? (x > 0 ? 0.0 : 1.0) : std::pow(values[i], x);
    return static_cast<float>(sum / n);
}

void fit_exponent(std::vector<float>& w, int n, float r) {
    log_printf("IN CD %d %f\n", n, r);
    if (n <= 0) return;
    n = std::min(n, static_cast<int>(w.size()));
    for (int i = 0; i < n; ++i) {
        // Each weight w becomes 1/(3w+1), which lies in (0,1] for w of 0 or more, and is inverted
        // when the target exceeds 1: a weight of 1 gives 0.25, or 4 when r is 2.
        w[i] = 1.0f / (3.0f * w[i] + 1.0f);
        if (r > 1.0f) w[i] = 1.0f / w[i];
    }
    auto cost = [&](float q) {
        const double e = power_mean(w, n, q) - r;
        // A non-finite mean, which large exponents can produce, counts as the worst cost, so the
        // search never moves there.
        return std::isfinite(e) ? e * e : HUGE_VAL;
    };
    float k = 0.0f, d = 1.0f;
    // The step shrinks only at a minimum; the bound keeps an unreachable
    // target from walking the exponent away for ever.
    for (int guard = 0; d > 0.0001f && guard < 100000; ++guard) {
        // Pattern search: the centre is tried first and a neighbour must be strictly better to
        // win; when the centre wins, the step shrinks to a quarter.
        const float q[3] = {k, k - d, k + d};
        int best = 0;
        double best_cost = cost(q[0]);
        for (int j = 1; j < 3; ++j) {
            const double c = cost(q[j]);
            if (c < best_cost) {
                best = j;
                best_cost = c;
            }
        }
        if (best == 0) d *= 0.25f;
        k = q[best];
    }
    // Each period takes its successor's transformed weight raised to the fitted exponent, and the
    // last period takes 1.
    for (int i = 0; i + 1 < n; ++i) w[i] = std::pow(w[i + 1], k);
    w[n - 1] = 1.0f;
}

void duration_correction(Synthstate& st, const int16_t* fresh, int count, Periodlist& periods, int method) {
    // Too few samples for the held analysis period: nothing is read and the state stays as it was.
    if (count < st.analysis_period.length) return;
    int x = 0;
    float r = 0.0f;
    int n = 0;
    std::vector<float> weights;
    for (;;) {
        Periodinfo p = periods.get(st.next_analysis_index++);
        if (p.type == kPeriodEnd) break;
        log_printf("%8ld %4d %8d %8.4f %8.4f %1d %1d %3d\n", static_cast<long>(x), p.length, p.f0, p.amplitude,
                   p.duration_factor, p.type, p.psola, p.smoothing);
        if (p.length > 1024) break;
        // A factor change closes the run collected so far; a run with factor 0 is dropped, and r
        // changes only once at least one weight has been collected.
        if (r != p.duration_factor && n > 0) {
            if (r != 0.0f) close_run(weights, n, r, st.next_analysis_index, periods);
            n = 0;
            r = p.duration_factor;
        }
        log_printf("HERE WE ARE\n");
        std::vector<int16_t> window(std::max(0, p.length), 0);
        // The window holds p.length samples from x on, zero-filled where it reaches past count.
        for (int i = 0; i < p.length && x + i < count; ++i) window[i] = fresh[x + i];
        // The very first window has nothing to compare with and only becomes the previous one.
        if (st.has_previous_window) {
            ++n;
            weights.resize(n);
            weights[n - 1] = weight_of(st.previous_window, window, method);
            log_printf("%f %d\n", weights[n - 1], method);
        }
        st.previous_window = std::move(window);
        st.has_previous_window = true;
        // x moves by the length of the period held before this one; this period is then held for
        // the next step.
        x += st.analysis_period.length;
        st.analysis_period = p;
        if (x + st.analysis_period.length > count) break;
    }
    // The run still open at the end is closed as well.
    if (r != 0.0f) close_run(weights, n, r, st.next_analysis_index, periods);
}
