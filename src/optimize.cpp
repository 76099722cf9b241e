/*
 * Moves the join between two adjacent units that meet inside a sound. Optimize walks the unit list
 * and, for each such pair, cuts from each unit's signal the run between the shared sound's marker
 * and the marker after it. optimize_join slides frames of 16 * khz samples, every 5 * khz samples,
 * over a window of each run. frame_features turns each frame into features: a log power spectrum,
 * mel filter-bank values or a cepstrum, all built on fft and real_fft. The pair of frames at the
 * smallest Euclidean distance becomes two absolute "!" borders, and the list is written back once
 * at the end.
 */
#include "optimize.h"

#include "diag.h"
#include "duration_correction.h"
#include "inventory.h"
#include "relp.h"
#include "sentence_lists.h"
#include "unit_list.h"

#include <algorithm>
#include <cmath>

namespace {

// Zero and negatives fail the first test; n & (n - 1) clears the lowest set bit, so it is 0 only
// when n had one bit set.
bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Twiddle factors e^(-2 pi i k / n), computed once per size and kept.
const std::vector<float>& twiddles(int n, bool imaginary) {
    // Per-thread tables keyed by n alone, so a transform of another size rebuilds both. The n / 2
    // + 1 entries cover every index k * (n / len) the butterflies ask for, which stays below n /
    // 2.
    thread_local int size = 0;
    thread_local std::vector<float> cos_t, sin_t;
    if (size != n) {
        size = n;
        cos_t.resize(n / 2 + 1);
        sin_t.resize(n / 2 + 1);
        for (int k = 0; k <= n / 2; ++k) {
            cos_t[k] = static_cast<float>(std::cos(2.0 * M_PI * k / n));
            sin_t[k] = static_cast<float>(-std::sin(2.0 * M_PI * k / n));
        }
    }
    return imaginary ? sin_t : cos_t;
}

}  // namespace

OptimizeMethod optimize_method(const std::string& value) {
    // The later of the first three in this order wins; the plain spectrum only alone.
    OptimizeMethod m = OptimizeMethod::none;
    if (value.find("MEL-CEPSTRUM") != std::string::npos) m = OptimizeMethod::mel_cepstrum;
    if (value.find("MEL-FILTERBANK") != std::string::npos) m = OptimizeMethod::mel_filterbank;
    if (value.find("FFT-CEPSTRUM") != std::string::npos) m = OptimizeMethod::fft_cepstrum;
    if (m == OptimizeMethod::none && value.find("FFT-SPECTRUM") != std::string::npos)
        m = OptimizeMethod::fft_spectrum;
    return m;
}

// Counts the shifts that empty n - 1, a rounded-up base-2 logarithm: 5 gives 3 (4 is 100 in
// binary), and 0 or 1 give 0.
int ilog2(int n) {
    int bits = 0;
    for (unsigned v = n > 0 ? static_cast<unsigned>(n - 1) : 0u; v; v >>= 1) ++bits;
    return bits;
}

void fft(float* re, float* im, int n) {
    // Anything but a power of two of at least 2 leaves the arrays untouched.
    if (!power_of_two(n) || n < 2) return;
    // Bit-reversal permutation: j is i with its bits reversed, kept up to date by a reversed-carry
    // increment. Swapping only when i < j moves each pair once; for n = 8, index 1 (001) trades
    // with 4 (100).
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    const std::vector<float>& wc = twiddles(n, false);
    const std::vector<float>& ws = twiddles(n, true);
    // Cooley-Tukey stages: each block of len points merges two halves, with the twiddle for
    // position k at stride n / len. The b side is written before the a side, so both use the old
    // values.
    for (int len = 2; len <= n; len <<= 1) {
        const int step = n / len;
        for (int i = 0; i < n; i += len) {
            for (int k = 0; k < len / 2; ++k) {
                const float c = wc[k * step], s = ws[k * step];
                const int a = i + k, b = i + k + len / 2;
                const float tr = re[b] * c - im[b] * s;
                const float ti = re[b] * s + im[b] * c;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

void real_fft(const float* x, int n, std::vector<float>& re, std::vector<float>& im) {
    // Even samples become real parts and odd samples imaginary parts of n / 2 complex points, so
    // one half-size transform serves; n / 2 must be a power of two for fft to act. Only bins 0 to
    // n / 2 - 1 come out.
    const int h = n / 2;
    std::vector<float> zr(h), zi(h);
    for (int k = 0; k < h; ++k) {
        zr[k] = x[2 * k];
        zi[k] = x[2 * k + 1];
    }
    fft(zr.data(), zi.data(), h);
    re.assign(h, 0.0f);
    im.assign(h, 0.0f);
    for (int k = 0; k < h; ++k) {
        // The mirror index (h - k) mod h; bin 0 pairs with itself.
        const int mk = k == 0 ? 0 : h - k;
        // Even and odd parts of the packed transform.
        const float er = 0.5f * (zr[k] + zr[mk]), ei = 0.5f * (zi[k] - zi[mk]);
        const float orr = 0.5f * (zi[k] + zi[mk]), oi = -0.5f * (zr[k] - zr[mk]);
        const double angle = -2.0 * M_PI * k / n;
        const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
        re[k] = er + orr * c - oi * s;
        im[k] = ei + orr * s + oi * c;
    }
}

std::vector<float> log_power_spectrum(const float* x, int n) {
    std::vector<float> out;
    // Fewer than 4 samples, or a size that is not a power of two, gives an empty result, which
    // frame_features passes on.
    if (!power_of_two(n) || n < 4) return out;
    std::vector<float> re, im;
    real_fft(x, n, re, im);
    out.assign(n, 0.0f);
    for (int i = 0; i < n / 2; ++i) {
        const double p = static_cast<double>(re[i]) * re[i] + static_cast<double>(im[i]) * im[i];
        // Powers at or below 1e-6 give 0 dB rather than a large negative value; the upper n / 2
        // entries stay 0.
        out[i] = p > 0.000001 ? static_cast<float>(10.0 * std::log10(p)) : 0.0f;
    }
    return out;
}

std::vector<float> mel_filterbank(const float* spectrum, int length, float w, int& count) {
    thread_local float table_w = -1.0f;
    thread_local int table_length = -1;
    thread_local std::vector<int> centre, width;
    // Band i centres at (2^(i/10) - 1) kHz. With w = 8, log2(9) is about 3.17, so c = 31 and there
    // are 30 bands, the last centred at 7000 Hz.
    const int c = static_cast<int>(10.0 * std::log2(1.0 + w));
    // Rebuilt only when w or the length changes. Bins per Hz are length / (w * 1000): with 128 and
    // 8 that is 0.016, so band 10 (1000 Hz, 134 Hz above band 9) centres at bin 16, with width
    // int(269 * 0.016) = 4.
    if (table_w != w || table_length != length) {
        table_w = w;
        table_length = length;
        centre.assign(c, 0);
        width.assign(c, 0);
        std::vector<int> hz(c, 0);
        for (int i = 1; i < c; ++i) {
            hz[i] = static_cast<int>((std::pow(2.0, i / 10.0) - 1.0) * 1000.0);
            const int wid = 2 * (hz[i] - hz[i - 1]) + 1;
            centre[i] = static_cast<int>(hz[i] * (length / (w * 1000.0)));
            width[i] = static_cast<int>(wid * (length / (w * 1000.0)));
        }
    }
    std::vector<float> band;
    for (int i = 1; i < c; ++i) {
        // A triangle of half-width h: the centre weighs 1, and the bins k away weigh (h - k) / h
        // on each side. The sum a of the weights comes to h, so v is a weighted mean; h = 2 gives
        // (s[m-1] + 2 s[m] + s[m+1]) / 4. Bins outside the spectrum count as 0, and h of 1 or less
        // keeps only the centre.
        const int m = centre[i], h = width[i] / 2;
        auto at = [&](int k) { return k >= 0 && k < length ? spectrum[k] : 0.0f; };
        double a = 1.0, s = at(m);
        for (int k = 1; k <= h - 1; ++k) {
            const double rk = static_cast<double>(k) / h, rhk = static_cast<double>(h - k) / h;
            a += 2.0 * rk;
            s += at(m + k) * rhk + at(m + k - h) * rk;
        }
        const double v = s / a;
        // Natural log; means below 1e-7 give 0.
        band.push_back(v < 0.0000001 ? 0.0f : static_cast<float>(std::log(v)));
    }
    count = c - 1;
    return band;
}

std::vector<float> mel_cepstrum(const float* spectrum, int length, float w, int coefficients) {
    int bands = 0;
    const std::vector<float> band = mel_filterbank(spectrum, length, w, bands);
    std::vector<float> out(coefficients, 0.0f);
    for (int i = 0; i < coefficients; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= bands; ++j) sum += std::cos(i * (j - 0.5) * 3.14257 / bands) * band[j - 1];
        out[i] = static_cast<float>(sum);
    }
    return out;
}

std::vector<float> fft_cepstrum(const float* spectrum, int length, int coefficients) {
    std::vector<float> out(coefficients, 0.0f);
    for (int i = 0; i < coefficients; ++i) {
        double sum = 0.0;
        // Only spectrum values 0 to length - 2 take part.
        for (int j = 0; j <= length - 2; ++j) sum += std::cos(i * j * 3.14257 / length) * spectrum[j];
        out[i] = static_cast<float>(sum);
    }
    return out;
}

std::vector<float> lpc18(const float* x, int n) {
    // Analysis runs on a copy of the n samples; a receives the 19 coefficients and k the second
    // output of levinson.
    std::vector<float> w(x, x + std::max(0, n));
    hamming_window(w.data(), n);
    std::vector<float> a(19, 0.0f), k(19, 0.0f);
    levinson(w.data(), a.data(), k.data(), n, 18);
    return a;
}

std::vector<float> lpc_log_spectrum(const float* x, int n) {
    const std::vector<float> a = lpc18(x, n);
    std::vector<float> out(std::max(0, n / 2), 0.0f);
    // Evaluates the predictor polynomial at n / 2 angles pi * i / (n / 2), from 0 up to just below
    // pi. -10 log10 of its power gives the dB level of the all-pole envelope; powers at or below
    // 1e-6 give 0.
    for (int i = 0; i < n / 2; ++i) {
        double re = 0, im = 0;
        for (int j = 0; j < 19; ++j) {
            re += a[j] * std::cos(M_PI * i * j / (n / 2));
            im -= a[j] * std::sin(M_PI * i * j / (n / 2));
        }
        const double p = re * re + im * im;
        out[i] = p > 0.000001 ? static_cast<float>(-10.0 * std::log10(p)) : 0.0f;
    }
    return out;
}

std::vector<float> lpc_to_cepstrum(const std::vector<float>& a, int coefficients) {
    const int order = static_cast<int>(a.size()) - 1;
    std::vector<float> c(coefficients + 1, 0.0f);
    // c[n] = -a[n] - sum over k < n of (k / n) c[k] a[n - k], with predictor terms beyond the
    // order taken as 0. c[0] is dropped afterwards, so the result holds c[1] to c[coefficients].
    for (int n = 1; n <= coefficients; ++n) {
        double sum = n <= order ? -a[n] : 0.0;
        for (int k = 1; k < n; ++k)
            if (n - k <= order) sum -= static_cast<double>(k) / n * c[k] * a[n - k];
        c[n] = static_cast<float>(sum);
    }
    c.erase(c.begin());
    return c;
}

float lpc_distance(const std::vector<float>& a, const std::vector<float>& b) {
    const std::vector<float> ca = lpc_to_cepstrum(a, 16), cb = lpc_to_cepstrum(b, 16);
    return euclid_distance(ca.data(), cb.data(), 16);
}

std::vector<float> avg_power_spectrum(const float* x, int count, int n) {
    std::vector<float> out;
    if (!power_of_two(n) || n < 4 || count < n) return out;
    std::vector<double> sum(n / 2, 0.0);
    int frames = 0;
    // Non-overlapping frames; a tail shorter than n is left out. Count 1000 with n = 256 gives
    // frames at 0, 256 and 512, and their 3 power spectra are averaged before the dB step.
    for (int at = 0; at + n <= count; at += n, ++frames) {
        std::vector<float> re, im;
        real_fft(x + at, n, re, im);
        for (int i = 0; i < n / 2; ++i) sum[i] += static_cast<double>(re[i]) * re[i] + static_cast<double>(im[i]) * im[i];
    }
    out.assign(n / 2, 0.0f);
    for (int i = 0; i < n / 2; ++i) {
        const double p = sum[i] / frames;
        out[i] = p > 0.000001 ? static_cast<float>(10.0 * std::log10(p)) : 0.0f;
    }
    return out;
}

std::vector<float> mel_cepstrum_signal(const int16_t* x, int count, int khz) {
    // khz 16 gives 256 samples; khz 22 gives 352, no power of two, and an empty result.
    const int n = 16 * khz;
    std::vector<float> samples(x, x + std::max(0, count));
    const std::vector<float> spectrum = avg_power_spectrum(samples.data(), count, n);
    if (spectrum.empty()) return spectrum;
    return mel_cepstrum(spectrum.data(), n / 2, 8.0f, 16);
}

std::vector<float> frame_features(const int16_t* x, int frame, OptimizeMethod method) {
    std::vector<float> samples(x, x + frame);
    std::vector<float> spectrum = log_power_spectrum(samples.data(), frame);
    if (spectrum.empty()) return spectrum;
    const int half = frame / 2;
    // Drops the upper half, which log_power_spectrum leaves at 0.
    spectrum.resize(half);
    int bands = 0;
    switch (method) {
    case OptimizeMethod::mel_filterbank: return mel_filterbank(spectrum.data(), half, 8.0f, bands);
    case OptimizeMethod::mel_cepstrum: return mel_cepstrum(spectrum.data(), half, 8.0f, 16);
    case OptimizeMethod::fft_cepstrum: return fft_cepstrum(spectrum.data(), half, 16);
    // fft_spectrum and none both return the dB half spectrum itself.
    default: return spectrum;
    }
}

namespace {

// Position of the marker after the one named `name`; when that marker is
// absent, after the one named without its '&'.
// A sound that is the unit's last ends where the unit ends.
int marker_after(Unitdata& unit, const std::string& border) {
    Marklist& markers = *unit.markers;
    const std::string bare = border.substr(1);
    int next;
    // The '&' form is tried first and is looked up silently. -1 when neither name exists or no
    // marker follows.
    if (markers.get_marker_adress(border.c_str()) >= 0)
        next = markers.get_next_marker_adress(border.c_str());
    else
        next = markers.get_next_marker_adress(bare.c_str());
    // With no next marker, the position of the last period before the end record stands for the
    // unit's end. An empty period list leaves -1, and the caller then skips the pair.
    if (next < 0 && unit.periods && markers.get_marker_adress(bare.c_str()) >= 0) {
        unit.periods->reset();
        for (;;) {
            const Periodinfo p = unit.periods->get_next();
            if (p.type == kPeriodEnd) break;
            next = p.position;
        }
    }
    return next;
}

}  // namespace

void optimize_join(const int16_t* a, long& pa, const int16_t* b, long& pb, int khz, float d,
                   const std::string& method_text) {
    const OptimizeMethod method = optimize_method(method_text);
    const long la = pa, lb = pb;
    // An unknown method places both joins at 30 % of their runs: 1000 and 800 samples give 300 and
    // 240.
    if (method == OptimizeMethod::none) {
        log_printf("UNSUPPORTED OPTIMIZATION METHOD %s\n", method_text.c_str());
        pa = static_cast<long>(0.3 * la);
        pb = static_cast<long>(0.3 * lb);
        return;
    }
    const long F = 16L * khz, step = 5L * khz;
    long start_a = F, end_a = la - 2 * F, start_b = F, end_b = lb - 2 * F;
    // Example with khz 16, d 100, la 4000 and lb 3000: F = 256 and step = 80. Run a is searched
    // from 256 to min(3488, 1200) = 1200, and run b from max(256, 1544) = 1544 to 2488, so each
    // run gives 12 frames.
    if (d > 0) {
        end_a = std::min(la - 2 * F, static_cast<long>(0.75 * d * khz));
        start_b = std::max(F, static_cast<long>(lb - F - 0.75 * d * khz));
    }
    // A crossed window is widened to F .. len - F before the clip below.
    if (start_a > end_a) {
        log_printf("SAMPANF1 > SAMPEND1\n");
        start_a = F;
        end_a = la - F;
    }
    if (start_b > end_b) {
        log_printf("SAMPANF2 > SAMPEND2\n");
        start_b = F;
        end_b = lb - F;
    }
    // Frames must lie inside the runs: a run shorter than two frames keeps its join.
    end_a = std::min(end_a, la - F);
    end_b = std::min(end_b, lb - F);
    // A non-positive step (khz of 0 or less) also gets the 30 % placement.
    if (start_a > end_a || start_b > end_b || step <= 0) {
        pa = static_cast<long>(0.3 * la);
        pb = static_cast<long>(0.3 * lb);
        return;
    }
    const long na = (end_a - start_a) / step + 1, nb = (end_b - start_b) / step + 1;
    std::vector<std::vector<float>> fa, fb;
    for (long i = 0; i < na; ++i) fa.push_back(frame_features(a + start_a + step * i, static_cast<int>(F), method));
    for (long j = 0; j < nb; ++j) fb.push_back(frame_features(b + start_b + step * j, static_cast<int>(F), method));
    for (long j = 0; j < nb; ++j) log_printf("%10ld ", j);
    log_printf("\n");
    double best = 1e20;
    long bi = 0, bj = 0;
    // Exhaustive search over all na * nb pairs, logged as a distance table. The strict < keeps the
    // first minimum in row order on ties.
    for (long i = 0; i < na; ++i) {
        log_printf("%6ld", i);
        for (long j = 0; j < nb; ++j) {
            // Vectors are compared over their common length.
            const int n = static_cast<int>(std::min(fa[i].size(), fb[j].size()));
            const double dist = euclid_distance(fa[i].data(), fb[j].data(), n);
            log_printf("%9.0f", dist);
            if (dist < best) {
                best = dist;
                bi = i;
                bj = j;
            }
        }
        log_printf("\n");
    }
    // Offsets of the chosen frame starts within each run, not unit positions.
    pa = start_a + step * bi;
    pb = start_b + step * bj;
}

int Optimize(Unitlist& units, Soundlist& sounds, Inventory& inventory, const std::string& method) {
    const int khz = inventory.get_samplerate();
    const int F = 16 * khz;
    // A rate whose frame is not a power of two, such as 22 (352 samples), leaves every join as it
    // was.
    if (F <= 0 || (F & (F - 1)) != 0) {
        log_printf("Optimize: frame of %d samples at %d kHz is no power of two, joins left as they are\n", F, khz);
        return -1;
    }
    // A and B refer into this copy. B's new left border therefore stays when B becomes the next A,
    // whose right border is the one that step changes.
    std::vector<Unitinfo> list = units.units();
    const UnitSounds numbered(sounds);
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        Unitinfo& A = list[i];
        Unitinfo& B = list[i + 1];
        if (A.right_border.empty() || A.right_border[0] != '&') continue;
        if (B.left_border.empty() || B.left_border[0] != '&') {
            syndata_error("Optimize", "& does not meet &", kErrorSkipped);
            continue;
        }
        Unitdata ua = inventory.get_unit_info(A.name.c_str(), A.kind);
        Unitdata ub = inventory.get_unit_info(B.name.c_str(), B.kind);
        if (!ua.found() || !ub.found() || !ua.markers || !ub.markers) {
            syndata_error("Optimize", "unit not found", kErrorSkipped);
            continue;
        }
        // a1 and b1 are the shared sound's marker under its bare name, and a2 and b2 the marker
        // after it; the run between them is what gets compared.
        const int a1 = ua.markers->get_marker_adress(A.right_border.substr(1).c_str());
        const int a2 = marker_after(ua, A.right_border);
        const int b1 = ub.markers->get_marker_adress(B.left_border.substr(1).c_str());
        const int b2 = marker_after(ub, B.left_border);
        Unitdata sa = inventory.get_unit_signal(A.name.c_str(), A.kind);
        Unitdata sb = inventory.get_unit_signal(B.name.c_str(), B.kind);
        std::vector<int16_t> xa, xb;
        // A missing signal, a missing marker or a run that does not move forward leaves the vector
        // empty and the pair untouched.
        if (sa.time_signal && a1 >= 0 && a2 > a1) xa = sa.time_signal->get_signal(a1, a2);
        if (sb.time_signal && b1 >= 0 && b2 > b1) xb = sb.time_signal->get_signal(b1, b2);
        if (xa.empty() || xb.empty()) {
            log_printf("asig or bssig NULL, a from %ld to %ld, b from %ld to %ld\n", static_cast<long>(a1),
                       static_cast<long>(a2), static_cast<long>(b1), static_cast<long>(b2));
            continue;
        }
        long pa = a2 - a1, pb = b2 - b1;
        log_printf("Between %6s %c and %6s %c: length1: %6ld length2: %6ld\n", A.name.c_str(), A.kind, B.name.c_str(),
                   B.kind, pa, pb);
        // A negative duration counts as 0, which lifts the duration limits in optimize_join.
        const float d = static_cast<float>(std::max(0, numbered.at(B.first_sound).duration));
        optimize_join(xa.data(), pa, xb.data(), pb, khz, d, method);
        log_printf("                                  pos1: %6ld    pos2 %6ld\n", pa, pb);
        // Run start plus chosen offset, in samples, divided by khz into ms, then cut to 6
        // characters: a1 1000, pa 1200 and khz 16 give "!137".
        A.right_border = ("!" + std::to_string((a1 + pa) / khz)).substr(0, 6);
        B.left_border = ("!" + std::to_string((b1 + pb) / khz)).substr(0, 6);
    }
    // Written back once, after every pair.
    units.assign(list);
    return -1;
}
