#include "psola_spread.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A period's weight is 1 / sqrt(1 + change): a steady voiced period weighs
// about 1, a voiced transition (change about 0.2) 0.9 and an unvoiced one,
// whose samples never repeat, 0.7. Stronger weightings (a smaller change
// counting as unsteady, higher powers, weighing voiced and unvoiced periods
// apart) moved more of the squeeze onto the steady parts and were worse on
// both voices: the sounds' inner timing then drifts from an even one.
constexpr double kUnvoicedChange = 1.0;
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
    // Whole numbers, so that the loop runs over several samples at a time.
    int64_t diff = 0, energy = 0;
    for (int t = 0; t < n; ++t) {
        const int64_t x = a[t], y = b[t];
        diff += (x - y) * (x - y);
        energy += x * x + y * y;
    }
    // The floor keeps near-silence from looking steady or unsteady by chance.
    return static_cast<double>(diff) / (static_cast<double>(energy) + n + 1.0);
}

void run_shares(const double* change, const int* length, int n, float factor, float* share) {
    if (n <= 0) return;
    if (factor == 1.0f || n == 1) {
        std::fill(share, share + n, 1.0f);
        return;
    }
    std::vector<double> r(static_cast<size_t>(n));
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
    for (double& v : r) v *= total / weighted;
    double cap = kMostShare;
    if (factor < 1.0f) cap = std::min(cap, (1.0 - kLeastFactor) / (1.0 - factor));
    bound_shares(r, length, n, std::max(cap, 1.0));
    for (int k = 0; k < n; ++k) share[k] = static_cast<float>(r[k]);
}

void spread_length_change(Periodlist& periods, int index, const int16_t* input, long base, long available,
                          long& done_until) {
    // Kept from call to call: one call per unit.
    static std::vector<Periodinfo*> run;
    static std::vector<double> change;
    static std::vector<int> length;
    static std::vector<float> share;
    run.clear();
    const long end = base + available;
    auto whole = [&](const Periodinfo& p) { return p.position >= base && p.position + static_cast<long>(p.length) <= end; };
    int first = 0;
    for (int i = std::max(1, index);; ++i) {
        Periodinfo* p = periods.locate(i);
        if (!p || p->type == kPeriodEnd || p->length <= 0 || p->position + static_cast<long>(p->length) > end) break;
        if (p->position < done_until || p->position < base) continue;
        if (run.empty()) first = i;
        run.push_back(p);
    }
    if (run.empty()) return;
    const int n = static_cast<int>(run.size());
    // Change to the period before: -1 where that is not at hand.
    std::vector<double> to_previous(static_cast<size_t>(n), -1.0);
    auto samples = [&](const Periodinfo& p) { return input + (p.position - base); };
    for (int k = 0; k < n; ++k) {
        const Periodinfo& p = *run[k];
        const Periodinfo* q = k > 0 ? run[k - 1] : (first > 1 ? periods.locate(first - 1) : nullptr);
        if (q && q->type == kPeriodVoiced && p.type == kPeriodVoiced && whole(*q))
            to_previous[k] = period_change(samples(p), p.length, samples(*q), q->length);
    }
    // A voiced period is as unsteady as its larger change to either side.
    change.resize(static_cast<size_t>(n));
    length.resize(static_cast<size_t>(n));
    share.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        length[k] = run[k]->length;
        const double most = std::max(to_previous[k], k + 1 < n ? to_previous[k + 1] : -1.0);
        change[k] = run[k]->type != kPeriodVoiced ? kUnvoicedChange : most < 0 ? kUnvoicedChange : most;
    }
    for (int from = 0; from < n;) {
        int to = from + 1;
        while (to < n && run[to]->duration_factor == run[from]->duration_factor) ++to;
        run_shares(change.data() + from, length.data() + from, to - from, run[from]->duration_factor,
                   share.data() + from);
        for (int k = from; k < to; ++k) run[k]->share = share[k];
        from = to;
    }
    done_until = run.back()->position + static_cast<long>(run.back()->length);
}
