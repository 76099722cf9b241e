#include "psola.h"

#include "audio_header.h"
#include "diag.h"
#include "duration_correction.h"
#include "psola_spread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "sample_kernels.h"

namespace {

constexpr bool kHostLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Sample i of a byte buffer, in the host's order.
inline void b16(uint8_t* b, int i, int16_t x) { std::memcpy(b + 2 * i, &x, 2); }

// Gains above 5 are taken for 1, as the interpolation marks them.
float limited_gain(float g) { return g > 5.0f ? 1.0f : g; }

void scale(int16_t* w, int n, float g) { scale_samples(w, n, g); }

void scale(std::vector<int16_t>& w, float g) { scale(w.data(), static_cast<int>(w.size()), g); }

// n samples of `in` into `out`, scaled by g unless that is 1.
void scaled_copy(const int16_t* in, int16_t* out, int n, float g) {
    if (n <= 0) return;
    if (g != 1.0f)
        scale_samples(in, out, n, g);
    else
        std::memcpy(out, in, static_cast<size_t>(n) * sizeof(int16_t));
}

// The output is written once per call, not once per period.
void flush(FILE* out, Bytebuffer& coded) {
    if (out && coded.size > 0) write_audio(out, coded.bytes.get(), coded.size);
    coded.size = 0;
}

void put_coded(Bytebuffer& coded, const int16_t* samples, int n, const Sampleformat& f, int16_t& history) {
    if (n <= 0) return;
    coded.size += code_into(samples, n, f, history, coded.room(coded_size(n, f)));
}

// Samples from..from+n of v into `out` (its storage reused), zeros where
// the range leaves v.
void slice(const std::vector<int16_t>& v, long from, long n, std::vector<int16_t>& out) {
    out.resize(n > 0 ? n : 0);
    if (n <= 0) return;
    const long size = static_cast<long>(v.size());
    const long lo = std::min(n, std::max(0L, -from));
    const long hi = std::max(lo, std::min(n, size - from));
    int16_t* o = out.data();
    std::fill(o, o + lo, int16_t{0});
    if (hi > lo) std::memcpy(o + lo, v.data() + from + lo, static_cast<size_t>(hi - lo) * sizeof(int16_t));
    std::fill(o + hi, o + n, int16_t{0});
}

// Marker names that are the protocol's own, not sound labels.
bool protocol_marker(const std::string& name) {
    static const char* const kinds[] = {"AHS", "EHS", "SFX", "KKD", "VVD", "SLK", "VS", "SMO",
                                        "SML", "RB",  "LB",  "ACC", "---"};
    if (name.empty() || name[0] == '&' || name[0] == '-') return true;
    for (const char* k : kinds)
        if (name.compare(0, std::strlen(k), k) == 0) return true;
    return false;
}

// The weights of one output period of sw samples whose two analysis marks
// lie a source period p apart: the falling half of the first mark's window,
// then the rising half of the second's. A mark's window is flat up to p - s
// and falls with a raised cosine to s = min(sw, p), so that its copies one
// source period apart sum to one: the windowed period of a periodic source
// keeps its zero mean and its harmonics do not leak into one another,
// whatever the output period. Windows as wide as the output period would
// give the output a level offset and a comb notch wherever the pitch moves.
// Past 3/2 of the output period the source period stops counting, so that
// the two halves stay in bounds. Made once per pair and kept, up to a
// bound that no voice reaches (a few source periods, a few hundred output
// periods); past it they are made each time.
const uint16_t* period_weights(int sw, int p) {
    constexpr size_t kKeptPairs = 4096;
    static std::unordered_map<uint64_t, std::vector<uint16_t>> kept;
    static std::vector<uint16_t> scratch;
    p = std::min(p, sw + sw / 2);
    if (p <= 0) p = sw;
    const uint64_t key = static_cast<uint64_t>(sw) << 32 | static_cast<uint32_t>(p);
    // Neighbouring periods mostly ask for the same pair.
    static uint64_t last_key = 0;
    static const uint16_t* last = nullptr;
    if (last && key == last_key) return last;
    auto found = kept.find(key);
    if (found != kept.end()) {
        last_key = key;
        return last = found->second.data();
    }
    const bool keep = kept.size() < kKeptPairs;
    std::vector<uint16_t>& w = keep ? kept[key] : scratch;
    const int s = std::min(sw, p);
    const double flat = p - s, taper = 2.0 * s - p;
    auto h = [&](int t) {
        if (t <= flat) return 1.0;
        if (t >= s) return 0.0;
        return 0.5 * (1.0 + std::cos(M_PI * (t - flat) / taper));
    };
    // The rising half is the falling one backwards, one sample on.
    w.resize(2 * static_cast<size_t>(sw));
    for (int i = 0; i < sw; ++i) w[i] = static_cast<uint16_t>(65535.0 * h(i) + 0.5);
    w[sw] = static_cast<uint16_t>(65535.0 * h(sw) + 0.5);
    for (int i = 1; i < sw; ++i) w[sw + i] = w[sw - i];
    if (keep) {
        last_key = key;
        last = w.data();
    }
    return w.data();
}

// The left half-window `in` gained by g, with the pending right half-window
// overlapped into its start, into `made`.
void overlap(const std::vector<int16_t>& pending, const int16_t* in, float g, int16_t* made, int sw,
             int source_period) {
    const int n = std::max(0, std::min(sw, static_cast<int>(pending.size())));
    if (n > 0) {
        const uint16_t* fall = period_weights(n, source_period);
        weighted_mix(fall, fall + n, pending.data(), in, g, made, n);
    }
    scaled_copy(in + n, made + n, sw - n, g);
}

// The samples stay allocated and sized: the next right window overwrites
// them all, and growing from empty would clear them first, once a period.
void drop_pending(Synthstate& st) { st.has_pending = false; }

void release_sentence(Synthstate& st) {
    st.input.clear();
    st.carried = 0;
    drop_pending(st);
    st.has_previous_window = false;
    st.previous_window.clear();
    st.psola_frames.reset();
}

// Pitch-synchronous RELP analysis of the new samples, one frame per analysis period.
void relp_analysis(Synthstate& st, Periodlist& periods, const int16_t* fresh, int count, int relp_offset) {
    Relplist& frames = *st.psola_frames;
    if (count < st.analysis_period.length) return;
    int x = 0;
    if (!st.carried_analysis.empty()) {
        std::vector<int16_t> run = st.carried_analysis;
        const int extra = std::min(st.analysis_period.length, count);
        run.insert(run.end(), fresh, fresh + extra);
        frames.analyse(run.data(), static_cast<int>(run.size()), static_cast<int>(st.carried_analysis.size()),
                       relp_offset);
        st.carried_analysis.clear();
    }
    for (;;) {
        Periodinfo p = periods.get(st.next_analysis_index++);
        const int la = st.analysis_period.length;
        if (p.type == kPeriodEnd) {
            // The sentence's last period has no successor to pair with: it
            // is analysed alone, so that its residual exists to be rendered.
            if (la > 0 && x + la <= count) frames.analyse(fresh + x, la, la, relp_offset);
            st.analysis_period.length = 0;
            break;
        }
        if (x + la + p.length > count) {
            st.carried_analysis.assign(fresh + x, fresh + std::min(count, x + la));
        } else if (la + p.length > 0) {
            frames.analyse(fresh + x, la + p.length, la, relp_offset);
        }
        x += la;
        st.analysis_period = p;
        if (x + st.analysis_period.length > count) break;
    }
}

void write_labels(Synthstate& st, Marklist& markers, FILE* period_labels, FILE* marker_labels, int sw,
                  long unit_start) {
    const Periodinfo& c = st.current_period;
    if (period_labels)
        std::fprintf(period_labels, "%8ld %4d %8d %8.4f %8.4f %1d %1d %3d\n", static_cast<long>(st.output_count),
                     sw, c.f0, c.amplitude, c.duration_factor, c.type, c.psola, c.smoothing);
    if (debug_level > 6)
        log_printf("%8ld %4d %8d %8.4f %8.4f %1d %1d %3d\n", static_cast<long>(st.output_count), sw, c.f0,
                   c.amplitude, c.duration_factor, c.type, c.psola, c.smoothing);
    if (!marker_labels) return;
    for (;;) {
        Markerinfo* m = markers.current();
        if (!m || m->position < 0 || m->position > c.position) break;
        if (m->position >= unit_start && !protocol_marker(m->name)) {
            if (m->name != st.last_label) {
                std::fprintf(marker_labels, "%8ld %s\n", static_cast<long>(st.output_count), m->name.c_str());
                st.last_label = m->name;
            }
            log_printf("%8ld %8ld %8ld %s\n", static_cast<long>(m->position), unit_start,
                       static_cast<long>(st.output_count), m->name.c_str());
        }
        if (markers.advance() < 0) break;
    }
}

}  // namespace

uint8_t mulaw_encode(int sample) {
    static const uint8_t exp_lut[256] = {
        0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
        6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    int sign = 0;
    int magnitude = sample;
    if (magnitude < 0) {
        sign = 0x80;
        magnitude = -magnitude;
    }
    if (magnitude > 32635) magnitude = 32635;
    magnitude += 132;
    const int exponent = exp_lut[(magnitude >> 7) & 0xFF];
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

std::vector<uint8_t> code_samples(const int16_t* samples, int n, const Sampleformat& f, int16_t& history) {
    std::vector<uint8_t> bytes;
    code_samples(samples, n, f, history, bytes);
    return bytes;
}

void code_samples(const int16_t* samples, int n, const Sampleformat& f, int16_t& history,
                  std::vector<uint8_t>& bytes) {
    bytes.clear();
    append_coded(samples, n, f, history, bytes);
}

void append_coded(const int16_t* samples, int n, const Sampleformat& f, int16_t& history,
                  std::vector<uint8_t>& bytes) {
    if (n <= 0) return;
    const size_t at = bytes.size();
    bytes.resize(at + coded_size(n, f));
    bytes.resize(at + code_into(samples, n, f, history, bytes.data() + at));
}

size_t coded_size(int n, const Sampleformat& f) { return n <= 0 ? 0 : static_cast<size_t>(n) * (f.bits == 8 ? 1 : 2); }

size_t code_into(const int16_t* samples, int n, const Sampleformat& f, int16_t& history, uint8_t* b) {
    if (n <= 0) return 0;
    if (f.bits == 8) {
        for (int i = 0; i < n; ++i)
            b[i] = f.mulaw ? mulaw_encode(samples[i]) : static_cast<uint8_t>(((samples[i] >> 8) + 128) & 0xFF);
        return static_cast<size_t>(n);
    }
    // Each sample is stored whole in the host's order, then the bytes are
    // swapped where the container's order differs: plain loops.
    if (f.preemphasis > 0.0f) {
        // The filter looks at the previous input sample only, not at its
        // own output, so the samples do not wait for one another.
        const float c = f.preemphasis;
        auto filtered = [c](int16_t x, int16_t previous) {
            // The product truncated toward zero, bounded to 2^30 as the gains are.
            const float p = std::min(std::max(c * previous, -1073741824.0f), 1073741824.0f);
            const int y = x - static_cast<int>(p);
            return static_cast<int16_t>(std::min(32767, std::max(-32768, y)));
        };
        b16(b, 0, filtered(samples[0], history));
        // The rest in place, then stored in the host's order.
        int16_t* y = reinterpret_cast<int16_t*>(b);
        if (reinterpret_cast<uintptr_t>(y) % alignof(int16_t) == 0 && kHostLittleEndian) {
            preemphasise(samples + 1, n - 1, c, y + 1);
        } else {
            for (int i = 1; i < n; ++i) b16(b, i, filtered(samples[i], samples[i - 1]));
        }
        history = samples[n - 1];
    } else {
        std::memcpy(b, samples, 2 * static_cast<size_t>(n));
    }
    const bool big_endian = f.audio_kind == 2;  // AU
    if (big_endian == kHostLittleEndian)
        for (int i = 0; i < n; ++i) std::swap(b[2 * i], b[2 * i + 1]);
    return f.no_write ? 0 : 2 * static_cast<size_t>(n);
}

// The samples a period should last: its length stretched by its factor,
// bounded so that the running error of a few of them stays exact. The
// fraction is kept: cut off period by period it lost half a sample each,
// and a sentence's later sounds began up to 35 ms early.
constexpr double kLongestStretch = 1 << 28;
double stretched(const Periodinfo& p) {
    const double factor = 1.0 + (static_cast<double>(p.duration_factor) - 1.0) * p.share;
    const double v = factor * p.length;
    if (!(v == v)) return 0;
    return std::min(kLongestStretch, std::max(-kLongestStretch, v));
}

int target_window(const Periodinfo& p, int khz, int method) {
    if (method == kMethodCopy || p.type != kPeriodVoiced || p.f0 <= 0) return p.length;
    // At least one sample, so that every output period makes progress.
    return std::max(1, 1000 * khz / p.f0);
}

namespace {

// What one call works with besides the synthesis state.
struct Call {
    Synthstate& st;
    Periodlist& periods;
    Marklist& markers;
    FILE* period_labels;
    FILE* marker_labels;
    const Sampleformat& format;
    int method;
    int khz;
    bool relp;
    bool time_domain;
    long available = 0;   // carried plus new samples
    long unit_start = 0;  // output position of the unit's first period
    int index;            // next period to fetch
    int sw = 0;           // the current output period
    int w = 0;            // the next output period
    Periodinfo next;
    std::vector<int16_t> left, made;  // kept from period to period

    bool labelled() const { return period_labels || marker_labels || debug_level > 6; }
    int window_of(const Periodinfo& p) const { return target_window(p, khz, method); }
};

// The output period's sw samples onto the coded output.
void put_period(Call& c, const int16_t* samples) {
    put_coded(c.st.coded, samples, c.sw, c.format, c.st.preemphasis_history);
    c.st.output_count += c.sw;
}

// The first unit of a sentence starts the PSOLA fields from the period at the index.
void begin_sentence(Call& c, int correction, int relp_order, float relp_preemphasis) {
    Synthstate& st = c.st;
    st.current_period = c.periods.get(c.index);
    if (c.method != kMethodRelpResize) ++c.index;
    if (c.relp || (c.method == kMethodPsola && correction >= 0)) {
        st.next_analysis_index = 2;
        st.carried_analysis.clear();
        st.analysis_period = c.periods.get(1);
    }
    if (c.relp) st.psola_frames = std::make_unique<Relplist>(relp_order, relp_preemphasis);
    drop_pending(st);
    st.input.clear();
    st.carried = 0;
    st.duration_error = 0;
    st.residual_position = 0;
    st.output_count = 0;
    st.input_base = 0;
    st.spread_until = 0;
    // Method 2 takes the first period again as its first next period:
    // its analysis position starts before it, not after it.
    st.analysis_position = c.method == kMethodRelpResize ? 0 : st.current_period.length;
    st.window_length = target_window(st.current_period, c.khz, c.method);
}

// The carried samples followed by the unit's, then the analyses of the new ones.
void take_input(Call& c, std::vector<int16_t>& samples, int count, int correction, int relp_offset) {
    Synthstate& st = c.st;
    st.input.resize(st.carried);
    st.input.insert(st.input.end(), samples.begin(), samples.begin() + count);
    samples.clear();
    c.available = st.carried + count;
    if (c.method == kMethodPsola && correction >= 0)
        duration_correction(st, st.input.data() + st.carried, count, c.periods, correction);
    if (c.relp) relp_analysis(st, c.periods, st.input.data() + st.carried, count, relp_offset);
    if (c.method == kMethodPsola && correction < 0)
        spread_length_change(c.periods, c.index, st.input.data(), st.input_base, c.available, st.spread_until);
}

// Methods -1 and 0: the left half-window ending at the analysis position,
// faded in under the pending right half-window and written at once.
void time_domain_period(Call& c) {
    Synthstate& st = c.st;
    if (st.analysis_position < c.sw) {
        if (debug_level > 1)
            log_printf("actsample (%ld) < synwin (%d) -- corrected\n", static_cast<long>(st.analysis_position), c.sw);
        c.sw = st.analysis_position;
    }
    const int sw = c.sw;
    const long from = st.analysis_position - sw;
    const int16_t* in = nullptr;
    if (from >= 0 && from + sw <= static_cast<long>(st.input.size())) {
        in = st.input.data() + from;
    } else {
        slice(st.input, from, sw, c.left);
        in = c.left.data();
    }
    if (c.labelled()) write_labels(st, c.markers, c.period_labels, c.marker_labels, sw, c.unit_start);
    float g = st.current_period.amplitude;
    if (g != 0.0f && st.has_pending) {
        if (g > 5.0f) g = st.current_period.amplitude = 1.0f;
        c.made.resize(std::max(0, sw));
        overlap(st.pending_window, in, g, c.made.data(), sw, st.current_period.length);
        put_period(c, c.made.data());
    } else {
        // Nothing to overlap: the source samples go out as they are.
        put_period(c, in);
    }
    drop_pending(st);
}

// Methods 1 and 2: the residual's left half-window overlapped (method 1),
// filtered and written.
void residual_period(Call& c) {
    Synthstate& st = c.st;
    const int sw = c.sw;
    if (c.method == kMethodRelpPsola) {
        const long at = st.input_base + st.analysis_position - sw;
        if (st.has_pending) {
            c.left = st.psola_frames->get_residual(at, sw);
        } else {
            st.current_frame = st.psola_frames->get_frame(at, sw);
            c.left = st.current_frame.residual;
        }
        c.left.resize(std::max(0, sw), 0);
    }
    if (c.labelled()) write_labels(st, c.markers, c.period_labels, c.marker_labels, sw, c.unit_start);
    if (c.method == kMethodRelpPsola) {
        float g = st.current_period.amplitude;
        if (g != 0.0f && st.has_pending) {
            if (g > 5.0f) g = st.current_period.amplitude = 1.0f;
            if (g != 1.0f) scale(c.left, g);
            const int n = std::min({sw, static_cast<int>(st.pending_window.size()), static_cast<int>(c.left.size())});
            crossfade(st.pending_window.data(), c.left.data(), n);
        }
        std::swap(st.pending_window, c.left);
        st.has_pending = true;
    }
    if (st.has_pending && st.current_frame.count >= 0) {
        st.current_frame.count = sw;
        if (!st.psola_frames->filter(sw, st.current_frame.coefficients, st.pending_window)) st.has_pending = false;
    }
    if (st.has_pending) {
        st.pending_window.resize(std::max(0, sw), 0);
        put_period(c, st.pending_window.data());
    }
    drop_pending(st);
}

// Methods -1 and 0: the right half-window for the next output period.
// False when the period cannot be made.
bool time_domain_right_window(Call& c) {
    Synthstate& st = c.st;
    const Periodinfo& next = c.next;
    const int w = c.w;
    if (next.amplitude == 0.0f) return true;
    if (w < 0) {
        log_printf("nextsynwin negative %d start %ld length %d f0 %d voiced %d\n", w, static_cast<long>(next.position),
                   next.length, next.f0, next.type);
        return false;
    }
    const float g = limited_gain(next.amplitude);
    if (st.analysis_position >= 0 && st.analysis_position + static_cast<long>(w) <= c.available) {
        st.pending_window.resize(static_cast<size_t>(w));
        scaled_copy(st.input.data() + st.analysis_position, st.pending_window.data(), w, g);
    } else {
        slice(st.input, st.analysis_position, w, st.pending_window);
        if (g != 1.0f) scale(st.pending_window, g);
    }
    st.has_pending = true;
    return true;
}

// Method 1: the residual of the frame at the analysis position.
bool residual_right_window(Call& c) {
    Synthstate& st = c.st;
    st.current_frame = st.psola_frames->get_frame(st.input_base + st.analysis_position, c.w);
    if (st.current_frame.count == -1 || st.current_frame.residual.empty()) return false;
    st.pending_window = st.current_frame.residual;
    const float g = st.current_period.amplitude;
    if (g != 1.0f) scale(st.pending_window, g);
    st.has_pending = true;
    return true;
}

// Method 2: the next residual period resized to the output period.
bool resized_right_window(Call& c) {
    Synthstate& st = c.st;
    const int n = c.next.length, w = c.w;
    Relpframe frame = st.psola_frames->get_frame(st.residual_position, n);
    if (debug_level > 1) log_printf("found %ld %d %d\n", static_cast<long>(st.residual_position), frame.count, n);
    if (frame.count == -1 || frame.residual.empty()) {
        log_printf("but no success\n");
        return false;
    }
    st.residual_position += n;
    log_printf("%d\n", w);
    std::vector<int16_t> r = frame.residual;
    std::vector<int16_t> resized;
    if (w <= n) {
        resized.assign(r.begin(), r.begin() + std::max(0, w));
    } else {
        const int head = std::max(0, n - 10), tail = std::min(10, n);
        resized.assign(r.begin(), r.begin() + head);
        resized.insert(resized.end(), w - n, 0);
        resized.insert(resized.end(), r.end() - tail, r.end());
    }
    st.current_frame = std::move(frame);
    st.current_frame.count = w;
    float g = st.current_period.amplitude;
    if (g > 5.0f) g = st.current_period.amplitude = 1.0f;
    if (g > 0.0f && g != 1.0f) scale(resized, g);
    st.pending_window = std::move(resized);
    st.has_pending = true;
    return true;
}

bool right_window(Call& c) {
    if (c.time_domain) return time_domain_right_window(c);
    if (c.method == kMethodRelpPsola) return residual_right_window(c);
    return resized_right_window(c);
}

// The analysis position moves on and the duration error takes in what the
// current period gave against what it should last.
void advance(Call& c) {
    Synthstate& st = c.st;
    st.analysis_position += c.next.length;
    st.duration_error += stretched(st.current_period) - c.sw;
    // What earlier periods could not give is carried within a sound (a
    // run of one stretch) without bound, so that a long sound repeats
    // its periods as often as it asks, but not into the next sound, which
    // would come out long; a sound that came out long still shortens the
    // next.
    const bool same_sound = c.next.duration_factor == st.current_period.duration_factor;
    const double most = same_sound ? kLongestStretch : 3.0 * c.w;
    if (st.duration_error > most) st.duration_error = most;
    if (c.method == kMethodCopy) st.duration_error = 0;
    st.window_length = c.sw = c.w;
}

// A period's stretch is paid by repeats of the period after it. When no
// period up to the end of the sound may be repeated (it is the last one,
// or faded ones follow), their stretch and this period's own would pay
// the next sound or be lost at the sentence's end: this period takes it
// in advance.
double owed_in_advance(const Call& c) {
    const Periodinfo& next = c.next;
    if (next.psola != 1 || c.method == kMethodCopy) return 0;
    auto excess = [&](const Periodinfo& p) { return std::max(0.0, stretched(p) - c.window_of(p)); };
    double owed = excess(next);
    for (int i = c.index;; ++i) {
        const Periodinfo* p = c.periods.locate(i);
        if (!p || p->type == kPeriodEnd || p->duration_factor != next.duration_factor) return owed;
        if (p->psola == 1) return 0;
        owed = std::min(owed + excess(*p), kLongestStretch);
    }
}

// Makes the next period again when the output lags; true when it does.
bool repeat_next(Call& c) {
    Synthstate& st = c.st;
    const Periodinfo& next = c.next;
    const double again = stretched(next);
    const double ahead = owed_in_advance(c);
    // A repeat must take time back, or the error would never fall.
    if (!(c.w > 0 && again > 0 && st.duration_error + ahead >= c.w &&
          next.psola == 1 && st.analysis_position > st.current_period.length + next.length))
        return false;
    st.duration_error = std::max(st.duration_error - again, -2 * kLongestStretch);
    st.analysis_position -= next.length;
    st.residual_position -= next.length;
    --c.index;
    return true;
}

// Passes over periods while the output runs ahead by more than half the
// next one: waiting for a whole period kept a shortened sound's output
// between none and a period late, and every sound began late by about half
// a period (the measured sound starts, 24 prose sentences).
bool runs_ahead(const Call& c) { return c.st.duration_error <= -0.5 * c.w; }

void skip_ahead(Call& c) {
    Synthstate& st = c.st;
    if (!runs_ahead(c)) return;
    while (c.next.psola == 1) {
        Periodinfo nn = c.periods.get(c.index);
        if (nn.psola == 0 || nn.type == kPeriodEnd) break;
        c.w = c.window_of(nn);
        if (st.analysis_position + std::max(c.w, nn.length) > c.available) {
            c.w = c.window_of(c.next);
            break;
        }
        ++c.index;
        // A skipped period's stretch counts as given; the one skipped
        // to counts its own when it becomes the current one.
        st.duration_error += stretched(c.next);
        c.next = nn;
        st.analysis_position += nn.length;
        st.residual_position += nn.length;
        if (!runs_ahead(c)) break;
    }
}

// Leaving before the end element: the period fetched last is not
// consumed; the samples from the last left half-window on are kept for
// the next call. The index for the next call, or -1 when the sentence
// cannot go on.
int leave_call(Call& c, int count) {
    Synthstate& st = c.st;
    --c.index;
    long from = st.analysis_position - c.sw;
    if (from < 0) from = 0;
    if (from > c.available) from = c.available;
    st.input.erase(st.input.begin(), st.input.begin() + from);
    st.input_base += from;
    st.carried = static_cast<int32_t>(st.input.size());
    // A window longer than the samples before the mark keeps them all; the
    // mark stays where it is instead of pointing before the buffer.
    st.analysis_position = static_cast<int32_t>(st.analysis_position - from);
    if (debug_level > 1)
        log_printf("leaving PSOLA osl %ld sl %d as %ld sw %d\n", static_cast<long>(st.carried), count,
                   static_cast<long>(c.sw), c.sw);
    if (st.carried < st.analysis_position) {
        // The carried samples cannot hold the analysis position: this
        // sentence cannot go on, but the run can.
        log_printf("PSOLA: carried samples %ld below the analysis position %ld, sentence ended\n",
                   static_cast<long>(st.carried), static_cast<long>(st.analysis_position));
        std::fprintf(stderr, "kelvara: signal generation lost its place; the rest of the sentence is dropped\n");
        release_sentence(st);
        return -1;
    }
    return c.index;
}

}  // namespace

int PSOLA(Synthstate& st, std::vector<int16_t> samples, int count, Periodlist& periods, int index,
          Marklist& markers, FILE* out, FILE* period_labels, FILE* marker_labels, int first,
          const Sampleformat& format, int method, int relp_order, float relp_preemphasis, int relp_offset) {
    int correction = -1;
    if (method >= 10) {
        correction = method / 10 - 1;
        method %= 10;
    }
    if (method < kMethodCopy || method > kMethodRelpResize) method = kMethodPsola;
    if (debug_level > 1) log_printf("METHOD %d MELMETH %d\n", method, correction);
    const bool relp = method == kMethodRelpPsola || method == kMethodRelpResize;
    Call c{st, periods, markers, period_labels, marker_labels, format, method, format.khz, relp,
           method == kMethodCopy || method == kMethodPsola, 0, 0, index, 0, 0, Periodinfo{}, {}, {}};
    count = std::max(0, std::min(count, static_cast<int>(samples.size())));

    if (first == 1) begin_sentence(c, correction, relp_order, relp_preemphasis);
    if (relp && !st.psola_frames) st.psola_frames = std::make_unique<Relplist>(relp_order, relp_preemphasis);
    if (debug_level > 1)
        log_printf("entering PSOLA osl %ld sl %d as %ld sw %d\n", static_cast<long>(st.carried), count,
                   static_cast<long>(st.analysis_position), st.window_length);
    take_input(c, samples, count, correction, relp_offset);

    c.unit_start = st.current_period.position;
    c.sw = st.window_length;
    st.coded.size = 0;
    for (;;) {
        c.next = periods.get(c.index++);
        c.w = c.window_of(c.next);
        if (st.analysis_position + std::max(c.w, c.next.length) > c.available) break;
        if (c.time_domain)
            time_domain_period(c);
        else
            residual_period(c);
        if (c.next.type == kPeriodEnd) {
            flush(out, st.coded);
            release_sentence(st);
            if (debug_level > 1) log_printf("End of PSOLA - deleting variables\n");
            return -1;
        }
        if (!right_window(c)) break;
        advance(c);
        // The error a repeat leaves is paid back by the repeated period
        // itself; skipping in the same step would undo the repeat.
        if (!repeat_next(c)) skip_ahead(c);
        st.current_period = c.next;
    }
    flush(out, st.coded);
    return leave_call(c, count);
}
