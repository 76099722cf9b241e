#include "synthstate.h"

#include "concat.h"
#include "diag.h"
#include "inventory.h"
#include "sample_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

namespace {

// Windows up to this length are made once and kept: every output period
// cross-fades, mostly with one of a few hundred lengths.
constexpr int kKeptWindows = 1024;

// The falling window of n values followed by the same reversed (the
// rising one): 2n values, kept for short windows, else made in `own`.
const uint16_t* falling_and_rising(int n, std::vector<uint16_t>& own) {
    static std::vector<std::vector<uint16_t>> kept(kKeptWindows);
    std::vector<uint16_t>& w = n < kKeptWindows ? kept[n] : own;
    if (w.empty()) {
        w = ramp_window(n);
        w.insert(w.end(), w.rbegin(), w.rend());
    }
    return w.data();
}

}  // namespace

int crossfade(const int16_t* a, int16_t* b, int n) {
    if (n <= 0 || !a || !b) return n < 0 ? 0 : n;
    std::vector<uint16_t> own;
    const uint16_t* fall = falling_and_rising(n, own);
    const uint16_t* rise = fall + n;
    weighted_mix(fall, rise, a, b, n);
    return n;
}

namespace {

// Names are compared as views: the string's own comparisons with a C
// string are calls that measure the literal each time, once a marker.
bool begins(const std::string& s, std::string_view prefix) { return std::string_view(s).substr(0, prefix.size()) == prefix; }

bool is(const std::string& s, std::string_view name) { return std::string_view(s) == name; }

int number_after(const std::string& s, size_t from) { return from < s.size() ? std::atoi(s.c_str() + from) : 0; }

// The period nearest to `position` and the three after it.
bool four_periods(Periodlist& periods, int position, Periodinfo p[4]) {
    p[0] = periods.find(position);
    if (p[0].type == kPeriodEnd) return false;
    for (int k = 1; k < 4; ++k) {
        p[k] = periods.neighbour(position, k);
        if (p[k].type == kPeriodEnd) return false;
    }
    return true;
}

// Three frames from `start`, frame j covering periods j and j + 1; false
// when they do not lie inside the samples.
bool analyse_three(Relplist& frames, const std::vector<int16_t>& s, long start, const Periodinfo p[4]) {
    long at = start;
    for (int j = 0; j < 3; ++j) {
        const long n = static_cast<long>(p[j].length) + p[j + 1].length;
        if (at < 0 || p[j].length <= 0 || at + n > static_cast<long>(s.size())) return false;
        frames.analyse(s.data() + at, static_cast<int>(n), p[j].length, 0);
        at += p[j].length;
    }
    return true;
}

void fade(std::vector<int16_t>& s, int length, bool in, bool out) {
    length = std::min<int>(length, static_cast<int>(s.size()));
    const int c = std::min(length, 80);
    if (c <= 0) return;
    std::vector<uint16_t> own;
    const uint16_t* fall = falling_and_rising(c, own);
    const uint16_t* rise = fall + c;
    if (in)
        for (int i = 0; i < c; ++i) s[i] = static_cast<int16_t>((static_cast<int32_t>(rise[i]) * s[i]) >> 16);
    if (out)
        for (int i = 0; i < c; ++i) {
            int16_t& x = s[length - c + i];
            x = static_cast<int16_t>((static_cast<int32_t>(fall[i]) * x) >> 16);
        }
}

}  // namespace

uint8_t* Bytebuffer::room(size_t n) {
    if (size + n > capacity) {
        const size_t grown = std::max(size + n, 2 * capacity);
        std::unique_ptr<uint8_t[]> more(new uint8_t[grown]);
        if (size > 0) std::memcpy(more.get(), bytes.get(), size);
        bytes = std::move(more);
        capacity = grown;
    }
    return bytes.get() + size;
}

void Synthstate::drop_join() {
    join_frames.reset();
    join_samples.clear();
    join_length = join_count = join_position = 0;
    join_sample = 0;
}

namespace {

// Skips the previous unit's markers, through its "---".
void skip_previous_unit(Marklist& markers) {
    for (;;) {
        const Markerinfo* m = markers.take_next();
        if (!m || m->position == -1 || is(m->name, "---")) break;
    }
}

enum class Head { unit, done, end_of_text };

// Reads up to the next kind marker; a pause on the way becomes the samples.
Head read_to_kind_marker(Synthstate& st, Marklist& markers, std::vector<int16_t>& samples, int& length, int& first,
                         bool& have, Markerinfo& kind_marker, char& kind) {
    for (;;) {
        const Markerinfo* mp = markers.take_next();
        if (!mp || mp->position == -1) return Head::done;
        const Markerinfo& m = *mp;
        if (is(m.name, "ENDE")) return Head::end_of_text;
        if (is(m.name, "---")) return Head::done;
        if (begins(m.name, "PAU")) {
            const int n = std::max(0, number_after(m.name, 4));
            samples.assign(n, 0);
            st.drop_join();
            length = n;
            first = 1;
            have = true;
            continue;
        }
        if ((kind = marker_kind(m.name)) != 0) {
            kind_marker = m;
            return Head::unit;
        }
    }
}

// A unit's part of the protocol after its kind marker.
struct Unitmarks {
    int lb = 0, rb = 0;  // the borders in the unit's samples
    int s = 0;           // smoothing count
    int p = 0;           // output position of "SMO "
    int m = 0;           // smoothing length: the cut-off tail
    bool fade_in = false, fade_out = false;
    long unit_end = 0;  // output position of "RB "
};

// "LB", then "RB", then "SMO " and "SML " up to "---"; false when the
// unit's markers end before its "---".
bool read_unit_marks(Marklist& markers, Unitmarks& u) {
    for (bool seen_lb = false, seen_rb = false;;) {
        const Markerinfo* mp = markers.take_next();
        if (!mp || mp->position == -1) return false;
        const Markerinfo& mk = *mp;
        if (!seen_lb) {
            if (begins(mk.name, "LB")) {
                u.lb = number_after(mk.name, 3);
                u.fade_in = u.lb < 0;
                u.lb = std::abs(u.lb);
                if (u.lb == 1) u.lb = 0;
                seen_lb = true;
            }
        } else if (!seen_rb) {
            if (begins(mk.name, "RB")) {
                u.rb = number_after(mk.name, 3);
                u.fade_out = u.rb < 0;
                u.rb = std::abs(u.rb);
                u.unit_end = mk.position;
                seen_rb = true;
            }
        } else if (begins(mk.name, "---")) {
            return true;
        } else if (begins(mk.name, "SMO ")) {
            u.s = number_after(mk.name, 4);
            u.p = mk.position;
        } else if (begins(mk.name, "SML ")) {
            u.m = std::max(0, number_after(mk.name, 4));
        }
    }
}

// The unit's samples from its left border, its cut-off tail behind them.
// A unit the inventory cannot give becomes silence of its planned length,
// so that its periods are rendered and the timing holds.
void cut_samples(const Unitdata& unit, bool missing, const Unitmarks& u, const std::string& name, char kind,
                 std::vector<int16_t>& samples, int& length) {
    length = u.rb - u.lb;
    if (!missing) samples = unit.time_signal->get_signal(u.lb, u.rb + u.m - 1);
    if (samples.empty() && length + u.m > 0) {
        if (!missing)
            log_printf("Unit %s %c: samples %d to %d refused, silence instead\n", name.c_str(), kind, u.lb,
                       u.rb + u.m - 1);
        samples.assign(length + u.m, 0);
    }
    if (static_cast<int>(samples.size()) < length + u.m) samples.resize(length + u.m, 0);
}

// The join segment synthesised from the previous unit's frames and this
// unit's first ones replaces this unit's first period.
void relp_join(Synthstate& st, Periodlist& periods, Unitmarks& u, std::vector<int16_t>& samples, int& length) {
    Periodinfo q[4];
    const long at = u.unit_end - (u.rb - u.lb);
    bool ok = four_periods(periods, static_cast<int>(at), q) && q[0].length <= length;
    if (ok) {
        const int16_t remembered = samples[q[0].length > 0 ? q[0].length - 1 : 0];
        ok = analyse_three(*st.join_frames, samples, 0, q);
        if (ok) st.join_frames->interpolate(3, 5, st.join_count);
        if (ok && st.join_frames->count() >= st.join_count + 3) {
            std::vector<int16_t> seg = st.join_frames->synthesize(4, st.join_count + 3);
            const int n = static_cast<int>(seg.size());
            if (n > 0) {
                const float g0 = seg[0] != 0 ? static_cast<float>(st.join_sample) / seg[0] : 1.0f;
                const float g1 = seg[n - 1] != 0 ? static_cast<float>(remembered) / seg[n - 1] : 1.0f;
                for (int i = 0; i < n; ++i) {
                    const float v = std::trunc((g0 + (g1 - g0) * i / n) * seg[i]);
                    seg[i] = static_cast<int16_t>(std::max(-32768.0f, std::min(32767.0f, v)));
                }
            }
            const int reduced = length - q[0].length;
            seg.insert(seg.end(), samples.begin() + q[0].length, samples.end());
            samples = std::move(seg);
            length = n + reduced;
            u.rb = length + u.lb + 1;
        }
    }
    st.join_length = 0;
    st.join_frames.reset();
}

// The previous unit's cut-off tail mixed into this unit's first period.
void crossfade_join(Synthstate& st, Periodlist& periods, std::vector<int16_t>& samples) {
    const Periodinfo q = periods.find(st.join_position);
    const int c = std::min({q.length, static_cast<int>(st.join_samples.size()), static_cast<int>(samples.size())});
    if (c > 0) crossfade(st.join_samples.data(), samples.data(), c);
    st.join_samples.clear();
    st.join_length = 0;
}

// What the next unit joins to: frames of this unit's last periods (RELP
// join) or its cut-off tail (cross-fade join).
void prepare_next_join(Synthstate& st, int khz, Periodlist& periods, const Unitmarks& u,
                       const std::vector<int16_t>& samples, int length) {
    if (u.s >= 2) {
        st.join_count = u.s;
        st.join_frames = std::make_unique<Relplist>(khz + 5, 0.9f);
        Periodinfo q[4];
        bool ok = four_periods(periods, static_cast<int>(u.unit_end - 3L * u.m), q);
        if (ok) {
            q[3].length = u.m;
            st.join_sample = length < static_cast<int>(samples.size()) ? samples[length] : 0;
            ok = analyse_three(*st.join_frames, samples,
                               static_cast<long>(length) - q[0].length - q[1].length - q[2].length, q);
        }
        if (!ok) st.join_frames.reset();
    } else if (u.s == 1) {
        st.join_count = 1;
        st.join_length = u.m;
        st.join_position = u.p;
        st.join_samples.assign(samples.begin() + std::min<long>(length, static_cast<long>(samples.size())),
                               samples.begin() + std::min<long>(static_cast<long>(length) + u.m,
                                                                static_cast<long>(samples.size())));
    }
}

}  // namespace

bool fetch_unit_signal(Synthstate& st, Inventory& inventory, Periodlist& periods, Marklist& markers,
                       std::vector<int16_t>& samples, int& length, int& first, bool skip) {
    samples.clear();
    bool have = false;
    if (first) st.drop_join();
    if (skip) skip_previous_unit(markers);
    first = 0;

    Markerinfo kind_marker;
    char kind = 0;
    switch (read_to_kind_marker(st, markers, samples, length, first, have, kind_marker, kind)) {
        case Head::done: return have;
        case Head::end_of_text: samples.clear(); return false;
        case Head::unit: break;
    }
    const std::string name = kind_marker.name.size() > 4 ? kind_marker.name.substr(4) : std::string();
    if (debug_level > 1) log_printf("Unit %s %c fetching...\n", name.c_str(), kind);
    Unitdata unit = inventory.get_unit_signal(name.c_str(), kind);
    const bool missing = !unit.found() || !unit.time_signal;
    if (!unit.found()) concat_error("unit not found", 3);

    Unitmarks u;
    if (!read_unit_marks(markers, u) || u.rb < u.lb) {
        log_printf("Unit %s %c: markers out of order, unit skipped\n", name.c_str(), kind);
        return false;
    }
    cut_samples(unit, missing, u, name, kind, samples, length);
    if (st.join_frames) relp_join(st, periods, u, samples, length);
    if (st.join_length > 0) crossfade_join(st, periods, samples);
    prepare_next_join(st, inventory.get_samplerate(), periods, u, samples, length);
    if (u.fade_in || u.fade_out) fade(samples, std::min(u.rb - u.lb, length), u.fade_in, u.fade_out);
    return true;
}
