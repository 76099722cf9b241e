/*
 * Turns 16-bit speech into frames of reflection coefficients plus prediction residual, and back
 * again. analyse takes the coefficients from a windowed block and the residual from its first n
 * raw samples plus the samples kept from the previous call, then appends a frame. append and
 * index_frames keep starts_ in step with frames_, so positions can be found by binary search.
 * filter carries state_ across calls, while synthesize starts from a zeroed state each time.
 */
#include "relp.h"

#include <fcntl.h>
#include <unistd.h>

#include "diag.h"
#include "synthstate.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace {

// Only NaN compares unequal to itself, and it becomes 0; other values are clamped to ±limit and
// the cast truncates toward zero, so 40000.7 gives 32767 and -12.9 gives -12.
int16_t clip_sample(double v, double limit) {
    if (!(v == v)) return 0;  // NaN
    if (v > limit) v = limit;
    if (v < -limit) v = -limit;
    return static_cast<int16_t>(v);
}

// Keeps log-area ratios finite: a coefficient of magnitude 1 has none.
float bounded(float k) { return std::max(-0.9999f, std::min(0.9999f, k)); }

}  // namespace

void hamming_window(float* values, int count) {
    if (!values || count <= 0) return;
    if (count == 1) {
        values[0] *= static_cast<float>(0.54 + 0.46 * std::cos(-3.14257));
        return;
    }
    for (int i = 0; i < count; ++i)
        values[i] *= static_cast<float>(0.54 + 0.46 * std::cos(-3.14257 + i * 6.28504 / (count - 1)));
}

// Fills r with the autocorrelation at lags 0 to order (lag i sums count - i products), then runs
// the Levinson-Durbin recursion. Both outputs are zeroed first, and the recursion stops once the
// error is not positive (NaN included), so later coefficients stay 0; k[order] is never computed.
void levinson(const float* x, float* a, float* k, int count, int order) {
    if (order < 1) return;
    std::vector<float> r(order + 1, 0.0f);
    for (int i = 0; i <= order; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < count - i; ++j) sum += x[j] * x[j + i];
        r[i] = sum;
    }
    std::fill(a, a + order + 1, 0.0f);
    std::fill(k, k + order + 1, 0.0f);
    float e = r[0];
    if (!(e > 0.0f)) return;
    k[0] = -r[1] / e;
    a[0] = 1.0f;
    a[1] = k[0];
    e = e + r[1] * k[0];
    if (!(e > 0.0f)) return;
    std::vector<float> old(order + 1);
    for (int i = 1; i < order; ++i) {
        float s = 0.0f;
        for (int j = 0; j <= i; ++j) s += r[i - j + 1] * a[j];
        k[i] = -s / e;
        a[i + 1] = k[i];
        std::copy(a, a + order + 1, old.begin());
        for (int j = 1; j <= i; ++j) a[j] += k[i] * old[i + 1 - j];
        e = e - e * k[i] * k[i];
        if (!(e > 0.0f)) return;
    }
}

// Runs one sample through an all-pole lattice, last stage first: each stage takes k[j]·s[j] off
// the forward value and updates s[j + 1], and s[0] keeps the output. s changes in place, so
// successive calls continue one filter.
float lattice_step(float e, const std::vector<float>& k, std::vector<float>& s, int order) {
    float f = e;
    for (int j = order - 1; j >= 0; --j) {
        f = f - k[j] * s[j];
        s[j + 1] = s[j] + k[j] * f;
    }
    s[0] = f;
    return f;
}

// m is clamped to 0..n, and the frame then holds only the m samples crossfade builds from its
// first m and a copy of its last m. For n = 10 and m = 4, that is samples 0–3 and 6–9.
int Relplist_crossfade(Relpframe& frame, int m) {
    const int n = static_cast<int>(frame.residual.size());
    if (m < 0) m = 0;
    if (m > n) m = n;
    std::vector<int16_t> tail(frame.residual.end() - m, frame.residual.end());
    crossfade(frame.residual.data(), tail.data(), m);
    frame.residual = std::move(tail);
    frame.count = m;
    return m;
}

Relplist::Relplist(int order, float preemphasis)
    : order_(std::max(1, order)), preemphasis_(preemphasis), history_(order_, 0.0f), state_(order_ + 2, 0.0f) {
}

int Relplist::analyse(const int16_t* samples, int count, int n, int offset) {
    if (!samples || count <= 0) return 1;
    n = std::max(0, std::min(n, count));
    // x, the whole block, only yields the coefficients; the residual comes from d, the kept
    // history followed by the first n raw samples. h is 0 on the first call and order afterwards.
    std::vector<float> x(samples, samples + count);
    std::vector<float> d(history_.begin(), history_.begin() + history_count_);
    d.insert(d.end(), samples, samples + n);
    const int h = history_count_;

    float mean = 0.0f;
    for (float v : x) mean += v;
    mean /= static_cast<float>(count);
    for (float& v : x) v -= mean;
    for (int i = count - 1; i >= 1; --i) x[i] -= preemphasis_ * x[i - 1];
    x[0] -= preemphasis_ * x[0];
    hamming_window(x.data(), count);

    // An offset at or past the end becomes count - order (at least 0). levinson then reads count -
    // offset values from offset / 2, so count 320 and offset 40 read values 20 to 299.
    if (count <= offset) offset = std::max(0, count - order_);
    if (offset < 0) offset = 0;
    std::vector<float> a(order_ + 1, 0.0f), k(order_ + 1, 0.0f);
    levinson(x.data() + offset / 2, a.data(), k.data(), count - offset, order_);

    Relpframe frame;
    frame.count = n;
    frame.residual.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        // Without history, sample i uses only min(order + 1, i) taps, so sample 0's residual is 0.
        // With history, every sample reaches back into the kept samples.
        const int taps = h > 0 ? order_ + 1 : std::min(order_ + 1, i);
        double sum = 0.0;
        for (int j = 0; j < taps && h + i - j >= 0; ++j) sum += a[j] * d[h + i - j];
        frame.residual[i] = clip_sample(std::trunc(sum), 32767.0);
    }
    // The history: the last `order` values of d, zeros in front when d is shorter.
    std::vector<float> hist(order_, 0.0f);
    const int have = static_cast<int>(d.size());
    for (int i = 0; i < order_ && i < have; ++i) hist[order_ - 1 - i] = d[have - 1 - i];
    history_ = std::move(hist);
    history_count_ = order_;

    k[order_] = 0.0f;
    frame.coefficients = std::move(k);
    append(frame);
    return 1;
}

// Entry i becomes the summed counts of the frames before i (a negative count adds 0), and the last
// entry becomes the total. append only extends starts_, so any splice must call this.
void Relplist::index_frames() {
    starts_.assign(1, 0);
    for (const Relpframe& f : frames_) starts_.push_back(starts_.back() + std::max(0, f.count));
}

// upper_bound over all starts except the end entry finds the first start past position. With
// starts {0, 160, 320, 400}, position 200 finds 320 and gives frame 1. A frame of count 0 shares
// its start with the next frame and is never returned.
int Relplist::frame_at(long position) const {
    if (position < 0 || frames_.empty() || position >= starts_.back()) return -1;
    auto it = std::upper_bound(starts_.begin(), starts_.end() - 1, position);
    return static_cast<int>(it - starts_.begin()) - 1;
}

std::vector<int16_t> Relplist::get_residual(long position, int n) {
    std::vector<int16_t> out;
    int f = frame_at(position);
    if (f < 0 || n < 0) return out;
    out.assign(n, 0);
    long at = position - starts_[f];
    for (int i = 0; i < n && f < static_cast<int>(frames_.size());) {
        const Relpframe& frame = frames_[f];
        const long len = static_cast<long>(frame.residual.size());
        while (i < n && at < len) out[i++] = frame.residual[at++];
        ++f;
        at = 0;
    }
    return out;
}

Relpframe Relplist::get_frame(long position, int n) {
    Relpframe result;
    const int f = frame_at(position);
    if (f < 0 || n < 0) {
        log_printf("NULL FRAME DESIRED\n");
        result.count = -1;
        return result;
    }
    // The result's count is n, not the frame's own count. Its coefficients are those of the frame
    // holding position, even when the samples run on into later frames.
    result.count = n;
    result.coefficients = frames_[f].coefficients;
    result.residual = get_residual(position, n);
    return result;
}

bool Relplist::filter(int n, const std::vector<float>& k, std::vector<int16_t>& residual) {
    n = std::max(0, std::min(n, static_cast<int>(residual.size())));
    std::vector<float> coeff(k);
    coeff.resize(order_ + 1, 0.0f);
    for (int i = 0; i < n; ++i) {
        const float f = lattice_step(residual[i], coeff, state_, order_);
        // A state that left the sample range, or any non-finite value, means
        // the filter diverged: nothing of it may reach the output.
        bool unstable = !(std::fabs(state_[1]) <= 32767.0f) || !std::isfinite(f);
        for (float v : state_) unstable = unstable || !std::isfinite(v);
        if (unstable) {
            log_printf("FILTER UNSTABLE\n");
            residual.clear();
            std::fill(state_.begin(), state_.end(), 0.0f);
            return false;
        }
        residual[i] = clip_sample(std::trunc(f), 32766.0);
    }
    residual.resize(n);
    return true;
}

// first is raised to 1 and last lowered to count. Frame first - 1 is filtered but its output is
// dropped, so first 3 and last 4 run frames 2 to 4 and return the samples of 3 and 4.
std::vector<int16_t> Relplist::synthesize(int first, int last) {
    std::vector<int16_t> out;
    const int total = count();
    if (first < 1) first = 1;
    if (last > total) last = total;
    if (first > last) return out;
    std::vector<float> s(order_ + 2, 0.0f);
    for (int i = first - 1; i <= last; ++i) {
        if (i < 1) continue;
        const Relpframe& fr = frames_[i - 1];
        std::vector<float> k = fr.coefficients;
        k.resize(order_ + 1, 0.0f);
        const int n = std::min<int>(fr.count, static_cast<int>(fr.residual.size()));
        for (int j = 0; j < n; ++j) {
            float f = lattice_step(fr.residual[j], k, s, order_);
            if (!std::isfinite(f)) {
                std::fill(s.begin(), s.end(), 0.0f);
                f = 0.0f;
            }
            if (i >= first) out.push_back(clip_sample(std::trunc(f), 32766.0));
        }
    }
    return out;
}

// Returns 0 for bad arguments; otherwise it returns B.count - A.count when that is negative, and 0
// when it is not. Frames strictly between a and b are dropped.
int Relplist::interpolate(int a, int b, int n) {
    const int total = count();
    if (a < 1 || b > total || a >= b || n < 1) return 0;
    Relpframe A = frames_[a - 1], B = frames_[b - 1];
    A.residual.resize(std::max(0, A.count), 0);
    B.residual.resize(std::max(0, B.count), 0);
    // Every new frame gets m, the shorter count, and the longer of A and B (B when the counts are
    // equal) is cut to m. Counts 160 and 200 shorten B and return 0; reversed, A is shortened and
    // -40 is returned.
    const int m = std::max(0, std::min(A.count, B.count));
    const int result = B.count - A.count < 0 ? B.count - A.count : 0;
    if (A.count > B.count)
        Relplist_crossfade(A, m);
    else
        Relplist_crossfade(B, m);

    // The mixed residual repeats both m-sample residuals n times, cosine-faded from A at full
    // weight on the first sample to B at full weight on the last. A single sample averages the
    // two.
    const int L = n * m;
    std::vector<int16_t> mixed(L, 0);
    for (int j = 0; j < L; ++j) {
        const int16_t va = A.residual[j % m], vb = B.residual[j % m];
        if (L == 1) {
            mixed[j] = static_cast<int16_t>((va + vb) / 2);
            continue;
        }
        const double wa = (std::cos(j * 3.14257 / (L - 1)) + 1.0) * 0.5;
        const double wb = (std::cos((j + 1 - L) * 3.14257 / (L - 1)) + 1.0) * 0.5;
        mixed[j] = clip_sample(std::trunc(wa * va) + std::trunc(wb * vb), 32767.0);
    }

    std::vector<float> ga(order_ + 1), gb(order_ + 1);
    // Coefficients are blended as log-area ratios log10((1 + k) / (1 - k)), which (p - 1) / (p +
    // 1) inverts. Frame i lies i / (n - 1) of the way from A to B: ka = 0, kb = 0.5 and n = 3 give
    // the middle frame k ≈ 0.268.
    for (int c = 0; c <= order_; ++c) {
        const float ka = c < static_cast<int>(A.coefficients.size()) ? bounded(A.coefficients[c]) : 0.0f;
        const float kb = c < static_cast<int>(B.coefficients.size()) ? bounded(B.coefficients[c]) : 0.0f;
        ga[c] = std::log10((1 + ka) / (1 - ka));
        gb[c] = std::log10((1 + kb) / (1 - kb));
    }
    std::vector<Relpframe> run;
    run.push_back(A);
    for (int i = 0; i < n; ++i) {
        const float x = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.5f;
        Relpframe f;
        f.count = m;
        f.coefficients.resize(order_ + 1);
        for (int c = 0; c <= order_; ++c) {
            const float g = ga[c] + (gb[c] - ga[c]) * x;
            const float p = std::pow(10.0f, g);
            f.coefficients[c] = (p - 1) / (p + 1);
        }
        f.residual.assign(mixed.begin() + static_cast<long>(i) * m, mixed.begin() + static_cast<long>(i + 1) * m);
        run.push_back(std::move(f));
    }
    run.push_back(B);
    frames_.erase(frames_.begin() + (a - 1), frames_.begin() + b);
    frames_.insert(frames_.begin() + (a - 1), run.begin(), run.end());
    index_frames();
    return result;
}

namespace {

// Opens path for appending; a link in its place is refused.
FILE* open_dump(const std::string& path, const char* mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        log_printf("Cannot open %s\n", path.c_str());
        return nullptr;
    }
    FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

// Residuals go to rs.sig as raw native-order samples, and par.lst gets one text line per frame.
// Frame numbers outside the list give the end element, with count -1 and nothing else. Write
// errors are found by ferror after the loop.
int dump_frames(const Relplist& list, int first, int last, const std::string& directory) {
    FILE* residuals = open_dump(directory + "rs.sig", "ab");
    if (!residuals) return 0;
    FILE* parameters = open_dump(directory + "par.lst", "a");
    if (!parameters) {
        std::fclose(residuals);
        return 0;
    }
    for (int i = first; i <= last; ++i) {
        const Relpframe f = list.frame(i);
        if (!f.residual.empty()) std::fwrite(f.residual.data(), sizeof f.residual[0], f.residual.size(), residuals);
        std::fprintf(parameters, "\n%3d %6d ", i, f.count);
        for (float k : f.coefficients) std::fprintf(parameters, "%6.3f ", static_cast<double>(k));
    }
    const bool failed = std::ferror(residuals) || std::ferror(parameters);
    const bool closed = std::fclose(residuals) == 0;
    return std::fclose(parameters) == 0 && closed && !failed ? 1 : 0;
}

}  // namespace

int Relplist_dump(const Relplist& list, const std::string& directory) {
    return dump_frames(list, 1, list.count(), directory);
}

// An empty list gives last 0: nothing is written, yet the files are still created, and 1 is
// returned if they close.
int Relplist_dump_first(const Relplist& list, const std::string& directory) {
    return dump_frames(list, 1, std::min(1, list.count()), directory);
}
