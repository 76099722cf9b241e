#include "psola_spread.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A period's weight is 1 / sqrt(1 + change): a steady voiced period weighs
// about 1, a voiced transition (change about 0.2) 0.9 and an unvoiced one,
// whose samples never repeat, 0.67. Stronger weightings (a smaller change
// counting as unsteady, higher powers, weighing voiced and unvoiced periods
// apart) moved more of the squeeze onto the steady parts and were worse on
// both voices: the sounds' inner timing then drifts from an even one.
constexpr double kUnvoicedChange = 1.25;
// No period takes more than this share, and a squeezed one keeps at least
// this part of its length.
constexpr double kMostShare = 4.0;
constexpr double kLeastFactor = 0.2;

double weight(double change) { return 1.0 / std::sqrt(1.0 + change); }

// Bounds every share by `cap` and spreads what the bound takes off over the
// others, so that the shares still average 1 over the run's samples.
void bound_shares(std::vector<double>& r, const int* length, int n, double cap) {
    std::vector<bool> bounded(static_cast<size_t>(n), false);
    double total = 0;
    for (int k = 0; k < n; ++k) total += length[k];
    for (int round = 0; round < n; ++round) {
        double fixed = 0, free = 0;
        for (int k = 0; k < n; ++k) {
            if (bounded[k])
                fixed += cap * length[k];
            else
                free += r[k] * length[k];
        }
        if (free <= 0) {
            std::fill(r.begin(), r.end(), 1.0);
            return;
        }
        const double gain = (total - fixed) / free;
        bool more = false;
        for (int k = 0; k < n; ++k) {
            if (bounded[k]) continue;
            r[k] *= gain;
            if (r[k] > cap) {
                r[k] = cap;
                bounded[k] = true;
                more = true;
            }
        }
        if (!more) return;
    }
}

}  // namespace

double period_change(const int16_t* a, int na, const int16_t* b, int nb) {
    const int n = std::max(0, std::min(na, nb));
    // Samples a quarter their size, so that the differences fit 16 bits and
    // eight go through the processor at a time: one pass over every voiced
    // sample must stay cheap beside the overlap-add itself.
    int64_t diff = 0, energy = 0;
    int t = 0;
#if defined(__SSE2__)
    __m128i d2 = _mm_setzero_si128(), e2 = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; t + 8 <= n; t += 8) {
        const __m128i x = _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + t)), 2);
        const __m128i y = _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + t)), 2);
        const __m128i z = _mm_sub_epi16(x, y);
        // Pairs of squares, at most 2^29 each: widened to 64 bits at once.
        const __m128i dz = _mm_madd_epi16(z, z);
        const __m128i ez = _mm_add_epi32(_mm_madd_epi16(x, x), _mm_madd_epi16(y, y));
        d2 = _mm_add_epi64(d2, _mm_add_epi64(_mm_unpacklo_epi32(dz, zero), _mm_unpackhi_epi32(dz, zero)));
        e2 = _mm_add_epi64(e2, _mm_add_epi64(_mm_unpacklo_epi32(ez, zero), _mm_unpackhi_epi32(ez, zero)));
    }
    int64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), d2);
    diff = lanes[0] + lanes[1];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), e2);
    energy = lanes[0] + lanes[1];
#endif
    for (; t < n; ++t) {
        const int64_t x = a[t] >> 2, y = b[t] >> 2;
        diff += (x - y) * (x - y);
        energy += x * x + y * y;
    }
    // The floor keeps near-silence from looking steady or unsteady by chance.
    return static_cast<double>(diff) / (static_cast<double>(energy) + (n + 1) / 16.0);
}

void run_shares(const double* change, const int* length, int n, float factor, float* share) {
    if (n <= 0) return;
    if (factor == 1.0f || n == 1) {
        std::fill(share, share + n, 1.0f);
        return;
    }
    static std::vector<double> r;  // one run at a time
    r.resize(static_cast<size_t>(n));
    double total = 0, weighted = 0;
    for (int k = 0; k < n; ++k) {
        r[k] = weight(std::max(0.0, change[k]));
        total += length[k];
        weighted += r[k] * length[k];
    }
    if (weighted <= 0 || total <= 0) {
        std::fill(share, share + n, 1.0f);
        return;
    }
    double cap = kMostShare;
    if (factor < 1.0f) cap = std::min(cap, (1.0 - kLeastFactor) / (1.0 - factor));
    cap = std::max(cap, 1.0);
    bool over = false;
    for (double& v : r) {
        v *= total / weighted;
        over = over || v > cap;
    }
    if (over) bound_shares(r, length, n, cap);
    for (int k = 0; k < n; ++k) share[k] = static_cast<float>(r[k]);
}

void spread_length_change(Periodlist& periods, int index, const int16_t* input, long base, long available,
                          long& done_until) {
    // Kept from call to call: one call per unit.
    static std::vector<Periodinfo*> run;
    static std::vector<double> to_previous, change;
    static std::vector<int> length;
    static std::vector<float> share;
    run.clear();
    to_previous.clear();
    const long end = base + available;
    auto samples = [&](const Periodinfo& p) { return input + (p.position - base); };
    const Periodinfo* q = nullptr;  // the period before, where its samples are at hand
    for (int i = std::max(1, index);; ++i) {
        Periodinfo* p = periods.locate(i);
        if (!p || p->type == kPeriodEnd || p->length <= 0 || p->position + static_cast<long>(p->length) > end) break;
        if (p->position < done_until || p->position < base) {
            q = p->position >= base ? p : nullptr;
            continue;
        }
        if (run.empty() && !q && i > 1) {
            const Periodinfo* before = periods.locate(i - 1);
            if (before && before->position >= base) q = before;
        }
        // Change to the period before: -1 where that is not at hand.
        const bool voiced = q && q->type == kPeriodVoiced && p->type == kPeriodVoiced && p->duration_factor != 1.0f;
        to_previous.push_back(voiced ? period_change(samples(*p), p->length, samples(*q), q->length) : -1.0);
        run.push_back(p);
        q = p;
    }
    if (run.empty()) return;
    const size_t n = run.size();
    // A voiced period is as unsteady as its change from the one before; the
    // larger change to either side spared the periods before a transition
    // too, which did less well.
    change.resize(n);
    length.resize(n);
    share.resize(n);
    for (size_t k = 0; k < n; ++k) {
        length[k] = run[k]->length;
        change[k] = run[k]->type != kPeriodVoiced || to_previous[k] < 0 ? kUnvoicedChange : to_previous[k];
    }
    for (size_t from = 0; from < n;) {
        size_t to = from + 1;
        while (to < n && run[to]->duration_factor == run[from]->duration_factor) ++to;
        run_shares(change.data() + from, length.data() + from, static_cast<int>(to - from), run[from]->duration_factor,
                   share.data() + from);
        for (size_t k = from; k < to; ++k) run[k]->share = share[k];
        from = to;
    }
    done_until = run.back()->position + static_cast<long>(run.back()->length);
}
