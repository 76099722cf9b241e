/*
 * Measures speech renderings against the mbrola phoneme text they came from and against a
 * reference rendering. read_pho parses lines of name, duration in ms and percent/Hz pitch points,
 * and pho_ms, pho_pitch, pho_voiced_sound and pho_sound_at look things up on that millisecond
 * timeline. frame_pitch estimates F0 by normalised autocorrelation. mel_cepstral_path pairs the
 * frames of two signals by dynamic time warping over mel cepstra, and periodicity and
 * sample_step_clicks score voicing and clicks. VoiceComparison::add accumulates these per
 * sentence, mapping each rendering's time onto the phoneme timeline by its length ratio, and
 * report prints the totals.
 */
#include "speech_measure.h"

#include "optimize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

// Text after ';' is dropped. A line without a name and a number is skipped, and pitch pairs are
// read until one fails, so a lone trailing number is ignored; "a 80 50 120" gives sound a, 80 ms,
// with 120 Hz at 50 %.
std::vector<PhoSound> read_pho(const std::string& text) {
    std::vector<PhoSound> sounds;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t comment = line.find(';');
        if (comment != std::string::npos) line.erase(comment);
        std::istringstream fields(line);
        PhoSound s;
        if (!(fields >> s.name >> s.ms)) continue;
        double percent, hz;
        while (fields >> percent >> hz) s.points.emplace_back(percent, hz);
        sounds.push_back(s);
    }
    return sounds;
}

double pho_ms(const std::vector<PhoSound>& sounds) {
    double ms = 0;
    for (const PhoSound& s : sounds) ms += s.ms;
    return ms;
}

// Each point lies at its sound's start plus that percent of its length, and t is interpolated
// between the last point before it and the first at or after it. Before the first point the first
// point's Hz is returned, after the last point the last one's, and 0 when there are no points.
// Points of 100 Hz at 0 ms and 120 Hz at 40 ms give 110 Hz at 20 ms.
double pho_pitch(const std::vector<PhoSound>& sounds, double t) {
    double start = 0, last_t = -1, last_hz = 0;
    for (const PhoSound& s : sounds) {
        for (const auto& p : s.points) {
            const double pt = start + s.ms * p.first / 100.0;
            if (pt >= t) {
                if (last_t < 0 || pt == last_t) return p.second;
                return last_hz + (p.second - last_hz) * (t - last_t) / (pt - last_t);
            }
            last_t = pt;
            last_hz = p.second;
        }
        start += s.ms;
    }
    return last_hz;
}

// True when t falls inside a sound other than "_" or "pau"; false past the end.
bool pho_voiced_sound(const std::vector<PhoSound>& sounds, double t) {
    double start = 0;
    for (const PhoSound& s : sounds) {
        if (t < start + s.ms) return s.name != "_" && s.name != "pau";
        start += s.ms;
    }
    return false;
}

// Gives one value per 10 ms hop over 40 ms windows, with 0 for a silent or unvoiced frame. At
// 16000 Hz the window is 640 samples, the hop 160 and the lags 40 to 266 (400 Hz down to about 60
// Hz). The loop stops once the window plus the longest lag would pass the last sample.
std::vector<double> frame_pitch(const std::vector<int16_t>& s, int rate) {
    std::vector<double> f0;
    const long window = rate * 40 / 1000, hop = rate / 100;
    const long min_lag = rate / 400, max_lag = rate / 60;
    for (long start = 0; start + window + max_lag <= static_cast<long>(s.size()); start += hop) {
        double energy = 0;
        for (long i = 0; i < window; ++i) energy += static_cast<double>(s[start + i]) * s[start + i];
        // A mean square below 200² counts as silence.
        if (energy / window < 200.0 * 200.0) {  // silence
            f0.push_back(0);
            continue;
        }
        std::vector<double> r(max_lag + 1, 0.0);
        double best = 0;
        for (long lag = min_lag; lag <= max_lag; ++lag) {
            double xy = 0, yy = 0;
            for (long i = 0; i < window; ++i) {
                xy += static_cast<double>(s[start + i]) * s[start + i + lag];
                yy += static_cast<double>(s[start + i + lag]) * s[start + i + lag];
            }
            // The +1 keeps the denominator above zero when the lagged span is silent.
            r[lag] = xy / std::sqrt(energy * yy + 1.0);
            best = std::max(best, r[lag]);
        }
        // A best correlation below 0.6 counts as unvoiced.
        if (best < 0.6) {
            f0.push_back(0);
            continue;
        }
        // The shortest lag whose peak comes near the best one: no octave drop.
        long pick = 0;
        // The peak must be a local maximum, and the search ends at max_lag - 1 so that r[lag + 1]
        // exists.
        for (long lag = min_lag + 1; lag < max_lag && !pick; ++lag)
            if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) pick = lag;
        if (!pick) {
            f0.push_back(0);
            continue;
        }
        // Parabolic refinement of the peak.
        const double a = r[pick - 1], b = r[pick], c = r[pick + 1];
        const double denom = a - 2 * b + c;
        // Vertex of the parabola through the three values: a = 0.8, b = 1.0 and c = 0.9 give denom
        // = -0.3 and an offset of about +0.17 lag.
        const double lag = pick + (denom != 0 ? 0.5 * (a - c) / denom : 0.0);
        f0.push_back(rate / lag);
    }
    return f0;
}

// Frame i is centred at 10 i + 20 ms, matching frame_pitch's hop and window. Only frames voiced
// both in the estimate and in the phoneme text count. The upper median of the relative errors is
// returned, or -1 when no frame counts.
double median_pitch_error(const std::vector<double>& f0, const std::vector<PhoSound>& sounds) {
    std::vector<double> errors;
    for (size_t i = 0; i < f0.size(); ++i) {
        const double t = 10.0 * i + 20.0;
        if (f0[i] <= 0 || !pho_voiced_sound(sounds, t)) continue;
        const double target = pho_pitch(sounds, t);
        if (target > 0) errors.push_back(std::fabs(f0[i] - target) / target);
    }
    if (errors.empty()) return -1;
    std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
    return errors[errors.size() / 2];
}

namespace {

// 512-point FFT, 24 mel bands and cepstral coefficients 0 to 12.
const int kFft = 512, kBands = 24, kCoefficients = 12;

// Mel cepstra (of the log amplitude) of 25 ms frames every 10 ms; the frame's energy in `energy`.
std::vector<std::vector<double>> mel_cepstra(const std::vector<int16_t>& s, int rate, std::vector<double>& energy) {
    auto mel = [](double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); };
    auto hz = [](double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); };
    std::vector<double> edges(kBands + 2);
    // Band edges equally spaced in mel from 0 Hz to half the rate, expressed as fractional FFT bin
    // positions. Band b spans edges b to b + 2 and peaks at b + 1.
    for (int i = 0; i < kBands + 2; ++i) edges[i] = hz(mel(rate / 2.0) * i / (kBands + 1)) * kFft / rate;
    const long window = rate * 25 / 1000, hop = rate / 100;
    std::vector<std::vector<double>> out;
    energy.clear();
    for (long start = 0; start + window <= static_cast<long>(s.size()); start += hop) {
        std::vector<float> re(kFft, 0.0f), im(kFft, 0.0f);
        double e = 0;
        for (long i = 0; i < window; ++i) {
            // Hann window for the FFT, while the energy uses the unwindowed samples.
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (window - 1));
            re[i] = static_cast<float>(w * s[start + i]);
            e += static_cast<double>(s[start + i]) * s[start + i];
        }
        energy.push_back(e / window);
        fft(re.data(), im.data(), kFft);
        std::vector<double> bands(kBands, 0.0);
        for (int b = 0; b < kBands; ++b)
            for (int k = static_cast<int>(edges[b]); k <= static_cast<int>(edges[b + 2]) && k <= kFft / 2; ++k) {
                const double rise = (k - edges[b]) / (edges[b + 1] - edges[b]);
                const double fall = (edges[b + 2] - k) / (edges[b + 2] - edges[b + 1]);
                // Triangular weight, clamped to 0 outside the band.
                const double weight = std::max(0.0, std::min(rise, fall));
                bands[b] += weight * (static_cast<double>(re[k]) * re[k] + static_cast<double>(im[k]) * im[k]);
            }
        std::vector<double> c(kCoefficients + 1, 0.0);
        // DCT-II of the log band powers, scaled by sqrt(2/kBands). The 0.5 turns log power into
        // log amplitude, and the +1 keeps an empty band's log at 0.
        for (int q = 0; q <= kCoefficients; ++q)
            for (int b = 0; b < kBands; ++b)
                c[q] += 0.5 * std::log(bands[b] + 1.0) * std::cos(M_PI * q * (b + 0.5) / kBands);
        for (double& v : c) v *= std::sqrt(2.0 / kBands);
        out.push_back(c);
    }
    return out;
}

}  // namespace

// Returns the pairs of frame indices (into each signal's full frame list) on the cheapest warping
// path, each with its distance in dB. The result is empty when either signal has no frame with a
// mean square of at least 300².
std::vector<FramePair> mel_cepstral_path(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int rate) {
    std::vector<double> ea, eb;
    const auto ca = mel_cepstra(a, rate, ea), cb = mel_cepstra(b, rate, eb);
    // Frames that sound in the rendering; silence says nothing of the voice.
    std::vector<size_t> ia, ib;
    for (size_t i = 0; i < ca.size(); ++i)
        if (ea[i] >= 300.0 * 300.0) ia.push_back(i);
    for (size_t j = 0; j < cb.size(); ++j)
        if (eb[j] >= 300.0 * 300.0) ib.push_back(j);
    if (ia.empty() || ib.empty()) return {};
    // Coefficient 0, the overall level, is left out. The result is the mel-cepstral distortion,
    // 10/ln 10 · sqrt(2 Σ d²) dB.
    auto distance = [&](size_t i, size_t j) {
        double d = 0;
        for (int q = 1; q <= kCoefficients; ++q) d += (ca[ia[i]][q] - cb[ib[j]][q]) * (ca[ia[i]][q] - cb[ib[j]][q]);
        return 10.0 / std::log(10.0) * std::sqrt(2.0 * d);
    };
    // Frames paired by dynamic time warping, the path traced back from the end.
    const size_t n = ia.size(), m = ib.size();
    // cost holds the accumulated path cost and here the local distance, n·m entries each; 1000
    // sounding frames on each side need a million entries per array.
    std::vector<double> cost(n * m), here(n * m);
    std::vector<uint8_t> from(n * m, 0);  // 0 diagonal, 1 from i - 1, 2 from j - 1
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < m; ++j) {
            const double d = here[i * m + j] = distance(i, j);
            double best = 0;
            // The first cell has no predecessor. take replaces only on a strictly lower cost, so
            // ties go to the diagonal first, then to i - 1.
            if (i > 0 || j > 0) {
                best = 1e300;
                auto take = [&](size_t pi, size_t pj, uint8_t how) {
                    if (cost[pi * m + pj] < best) {
                        best = cost[pi * m + pj];
                        from[i * m + j] = how;
                    }
                };
                if (i > 0 && j > 0) take(i - 1, j - 1, 0);
                if (i > 0) take(i - 1, j, 1);
                if (j > 0) take(i, j - 1, 2);
            }
            cost[i * m + j] = best + d;
        }
    std::vector<FramePair> path;
    // The diagonal step decrements both indices, 1 only i and 2 only j. Cells on row 0 could only
    // record 2 and cells in column 0 only 1, so neither index goes below 0.
    for (size_t i = n - 1, j = m - 1;;) {
        path.push_back({ia[i], ib[j], here[i * m + j]});
        if (i == 0 && j == 0) break;
        const uint8_t how = from[i * m + j];
        if (how != 2) --i;
        if (how != 1) --j;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Mean dB over the path's pairs, or -1 when either signal has no sounding frame.
double mel_cepstral_distance(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int rate) {
    const std::vector<FramePair> path = mel_cepstral_path(a, b, rate);
    if (path.empty()) return -1;
    double sum = 0;
    for (const FramePair& p : path) sum += p.db;
    return sum / static_cast<double>(path.size());
}

// Classified by the first character. Anything not matched counts as a fricative.
SoundClass sound_class(const std::string& name) {
    if (name.empty() || name == "_" || name == "pau") return SoundClass::pause;
    const std::string base = name.substr(0, 1);
    if (std::strchr("aeiouyEIOUY29@6", name[0])) return SoundClass::vowel;
    if (base == "m" || base == "n" || base == "N") return SoundClass::nasal;
    if (base == "l" || base == "R" || base == "r") return SoundClass::liquid;
    if (std::strchr("pbtdkg?", name[0])) return SoundClass::plosive;
    return SoundClass::fricative;
}

const char* sound_class_name(SoundClass c) {
    // Indexed by the enum's value, so this order must follow SoundClass's.
    static const char* const names[] = {"vowels", "nasals", "liquids", "fricatives", "plosives", "pauses"};
    return names[static_cast<int>(c)];
}

// Returns the index of the sound holding t, with its start and end in ms. Past the end it returns
// -1 and leaves start and end untouched.
long pho_sound_at(const std::vector<PhoSound>& sounds, double t, double& start, double& end) {
    double at = 0;
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (t < at + sounds[i].ms) {
            start = at;
            end = at + sounds[i].ms;
            return static_cast<long>(i);
        }
        at += sounds[i].ms;
    }
    return -1;
}

// Returns the best normalised autocorrelation of length samples from start, over lags within 10 %
// of the expected period; 16 kHz at 200 Hz gives period 80 and lags of roughly 72 to 88. It
// returns 0 when the lagged window reaches past the samples or the mean square is below 100².
double periodicity(const std::vector<int16_t>& s, size_t start, size_t length, double period) {
    const long low = static_cast<long>(std::floor(0.9 * period)), high = static_cast<long>(std::ceil(1.1 * period));
    if (low < 1 || start + length + static_cast<size_t>(high) > s.size()) return 0;
    double e = 0;
    for (size_t i = start; i < start + length; ++i) e += static_cast<double>(s[i]) * s[i];
    if (e / static_cast<double>(length) < 100.0 * 100.0) return 0;
    double best = 0;
    for (long lag = low; lag <= high; ++lag) {
        double xy = 0, yy = 0;
        for (size_t i = start; i < start + length; ++i) {
            const double y = s[i + static_cast<size_t>(lag)];
            xy += s[i] * y;
            yy += y * y;
        }
        best = std::max(best, xy / std::sqrt(e * yy + 1.0));
    }
    return best;
}

namespace {

// Upper median of a copy; -1 when empty.
double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Power in dB, floored at -120 dB for zero or negative power.
double db(double power) { return 10.0 * std::log10(power > 0 ? power : 1e-12); }

}  // namespace

// Adds one sentence: the length error, F0 error, per-class distances along the warping path, vowel
// periodicity, broken joins, silent sounds and the power of nonzero samples.
void VoiceComparison::add(const std::string& name, const std::vector<PhoSound>& pho, const std::vector<int16_t>& ours,
                  const std::vector<int16_t>& theirs, int rate) {
    ++sentences;
    const double total = pho_ms(pho), khz = rate / 1000.0;
    const double ours_ms = static_cast<double>(ours.size()) / khz, theirs_ms = static_cast<double>(theirs.size()) / khz;
    length_errors.push_back(std::fabs(ours_ms - total) / total);
    const double f0 = median_pitch_error(frame_pitch(ours, rate), pho);
    if (f0 >= 0) f0_errors.push_back(f0);
    // Each rendering's own time scale: the sounds stretched to its length.
    const double ours_scale = ours_ms / total, theirs_scale = theirs_ms / total;

    for (const FramePair& p : mel_cepstral_path(ours, theirs, rate)) {
        double start = 0, end = 0;
        // A reference frame b is centred at 10 b + 12.5 ms (10 ms hop, 25 ms window), and dividing
        // by the scale maps it onto the phoneme timeline. With a reference 10 % longer than the
        // file, frame 100 at 1012.5 ms maps to about 920.5 ms.
        const long i = pho_sound_at(pho, (10.0 * static_cast<double>(p.b) + 12.5) / theirs_scale, start, end);
        const int c = static_cast<int>(i < 0 ? SoundClass::pause : sound_class(pho[static_cast<size_t>(i)].name));
        distance_sum += p.db;
        ++pairs;
        class_sum[c] += p.db;
        ++class_pairs[c];
    }

    auto periodic_at = [&](const std::vector<int16_t>& s, double scale, double ms, double window_ms) {
        const double hz = pho_pitch(pho, ms);
        // Window start in samples on this rendering's own timeline. A start before 0, or a pitch
        // of 0 Hz, scores 0.
        const double from = (ms - window_ms / 2) * scale * khz;
        if (hz <= 0 || from < 0) return 0.0;
        // Expected period in samples is rate / hz, e.g. 16000 / 125 = 128.
        return ::periodicity(s, static_cast<size_t>(from), static_cast<size_t>(window_ms * khz), rate / hz);
    };
    double start = 0;
    for (const PhoSound& sound : pho) {
        const SoundClass c = sound_class(sound.name);
        const double end = start + sound.ms;
        // Periodicity of vowels: 30 ms frames every 10 ms that lie inside one.
        if (c == SoundClass::vowel)
            for (double t = start + 15; t + 15 <= end; t += 10) {
                const double a = periodic_at(ours, ours_scale, t, 30), b = periodic_at(theirs, theirs_scale, t, 30);
                if (a > 0) ours_periodic.push_back(a);
                if (b > 0) theirs_periodic.push_back(b);
            }
        // Units meet in the middle of their sounds: a voiced sound whose middle
        // is periodic in the reference and not here is a broken join.
        if ((c == SoundClass::vowel || c == SoundClass::nasal || c == SoundClass::liquid) && sound.ms >= 40) {
            const double middle = (start + end) / 2;
            // Only sounds whose middle the reference renders clearly periodic (at least 0.9) count
            // as joins. Ours below 0.8 counts as broken, which leaves a 0.1 margin.
            if (periodic_at(theirs, theirs_scale, middle, 30) >= 0.9) {
                ++joins;
                if (periodic_at(ours, ours_scale, middle, 30) < 0.8) ++broken_joins;
            }
        }
        // A sound, or half of one, that the reference makes heard and this
        // rendering does not.
        if (c != SoundClass::pause) {
            auto power = [&](const std::vector<int16_t>& s, double scale, double from, double to) {
                // Mean square between two phoneme-timeline times mapped onto this rendering. It is
                // 0 when the span is empty or starts past the end.
                const size_t a = static_cast<size_t>(from * scale * khz);
                const size_t b = std::min(s.size(), static_cast<size_t>(to * scale * khz));
                double e = 0;
                for (size_t k = a; k < b; ++k) e += static_cast<double>(s[k]) * s[k];
                return b > a ? e / static_cast<double>(b - a) : 0.0;
            };
            bool heard = false, silent = false;
            for (int half = 0; half < 2; ++half) {
                const double from = start + half * sound.ms / 2, to = from + sound.ms / 2;
                const double p_ours = power(ours, ours_scale, from, to), p_theirs = power(theirs, theirs_scale, from, to);
                // A half that the reference keeps below a mean square of 300² counts neither way.
                if (p_theirs < 300.0 * 300.0) continue;
                heard = true;
                silent = silent || p_ours < p_theirs / 400.0;  // 26 dB down
            }
            if (heard) ++sounds;
            if (silent) {
                ++silent_sounds;
                // The list stops growing once past 400 characters, but the entry that crosses the
                // limit is kept whole.
                if (silent_list.size() < 400) silent_list += " " + name + ":" + sound.name;
            }
        }
        start = end;
    }

    // Zero samples are left out of the level, so silent padding does not lower it.
    for (int16_t v : ours)
        if (v) ours_power += static_cast<double>(v) * v, ++ours_count;
    for (int16_t v : theirs)
        if (v) theirs_power += static_cast<double>(v) * v, ++theirs_count;
}

double VoiceComparison::distance(SoundClass c) const {
    const int i = static_cast<int>(c);
    // -1 when the class had no frame pairs.
    return class_pairs[i] ? class_sum[i] / static_cast<double>(class_pairs[i]) : -1;
}

double VoiceComparison::distance() const { return pairs ? distance_sum / static_cast<double>(pairs) : -1; }
double VoiceComparison::periodicity() const { return median(ours_periodic); }
double VoiceComparison::reference_periodicity() const { return median(theirs_periodic); }
// Difference in mean power of nonzero samples, in dB. max(1, count) keeps an all-zero rendering
// from dividing by zero.
double VoiceComparison::level_db() const {
    return db(ours_power / static_cast<double>(std::max(1L, ours_count))) -
           db(theirs_power / static_cast<double>(std::max(1L, theirs_count)));
}

std::string VoiceComparison::report() const {
    std::string out;
    char line[200];
    // Appends what snprintf wrote, clamped to the buffer, so a truncated result adds at most 199
    // characters and a negative one adds none.
    auto put = [&](int n) { out.append(line, static_cast<size_t>(std::max(0, std::min(n, static_cast<int>(sizeof line) - 1)))); };
    put(std::snprintf(line, sizeof line, "sentences %d\n", sentences));
    put(std::snprintf(line, sizeof line, "length error %.2f %% (median), F0 error %.2f %% (median of the sentences' medians)\n",
                      100 * median(length_errors), 100 * median(f0_errors)));
    put(std::snprintf(line, sizeof line, "mel-cepstral distance %.2f dB\n", distance()));
    for (int c = 0; c < kClasses; ++c)
        if (class_pairs[c])
            put(std::snprintf(line, sizeof line, "  %-10s %.2f dB (%ld frames)\n", sound_class_name(static_cast<SoundClass>(c)),
                              distance(static_cast<SoundClass>(c)), class_pairs[c]));
    put(std::snprintf(line, sizeof line, "periodicity %.3f (reference %.3f)\n", periodicity(), reference_periodicity()));
    put(std::snprintf(line, sizeof line, "broken joins %d of %d (%.1f %%)\n", broken_joins, joins,
                      joins ? 100.0 * broken_joins / joins : 0.0));
    put(std::snprintf(line, sizeof line, "level %+.2f dB against the reference\n", level_db()));
    put(std::snprintf(line, sizeof line, "silent sounds %d of %d", silent_sounds, sounds));
    // The silent list is appended outside the fixed buffer, so it is not cut to 200 characters.
    return out + silent_list + "\n";
}

// A click is a sample step above floor that exceeds factor times the largest step within 5 ms on
// either side. Steps within gap samples are excluded so the click's own neighbours do not mask it.
// At 16 kHz, reach is 80 samples and gap is 9.
std::vector<long> sample_step_clicks(const std::vector<int16_t>& s, int rate, double factor, int floor) {
    std::vector<long> clicks;
    const long reach = rate * 5 / 1000, gap = rate / 2000 + 1;
    const long n = static_cast<long>(s.size());
    auto step = [&](long i) { return std::abs(static_cast<int>(s[i]) - static_cast<int>(s[i - 1])); };
    for (long i = 1; i < n; ++i) {
        const int here = step(i);
        if (here <= floor) continue;
        int around = 0;
        for (long j = std::max(1L, i - reach); j <= std::min(n - 1, i + reach); ++j)
            if (j < i - gap || j > i + gap) around = std::max(around, step(j));
        if (here > factor * around) clicks.push_back(i);
    }
    return clicks;
}
