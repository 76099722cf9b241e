#include "speech_measure.h"

#include "optimize.h"

#include <algorithm>
#include <cmath>
#include <sstream>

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

bool pho_voiced_sound(const std::vector<PhoSound>& sounds, double t) {
    double start = 0;
    for (const PhoSound& s : sounds) {
        if (t < start + s.ms) return s.name != "_" && s.name != "pau";
        start += s.ms;
    }
    return false;
}

std::vector<double> frame_pitch(const std::vector<int16_t>& s, int rate) {
    std::vector<double> f0;
    const long window = rate * 40 / 1000, hop = rate / 100;
    const long min_lag = rate / 400, max_lag = rate / 60;
    for (long start = 0; start + window + max_lag <= static_cast<long>(s.size()); start += hop) {
        double energy = 0;
        for (long i = 0; i < window; ++i) energy += static_cast<double>(s[start + i]) * s[start + i];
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
            r[lag] = xy / std::sqrt(energy * yy + 1.0);
            best = std::max(best, r[lag]);
        }
        if (best < 0.6) {
            f0.push_back(0);
            continue;
        }
        // The shortest lag whose peak comes near the best one: no octave drop.
        long pick = 0;
        for (long lag = min_lag + 1; lag < max_lag && !pick; ++lag)
            if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) pick = lag;
        if (!pick) {
            f0.push_back(0);
            continue;
        }
        // Parabolic refinement of the peak.
        const double a = r[pick - 1], b = r[pick], c = r[pick + 1];
        const double denom = a - 2 * b + c;
        const double lag = pick + (denom != 0 ? 0.5 * (a - c) / denom : 0.0);
        f0.push_back(rate / lag);
    }
    return f0;
}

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

const int kFft = 512, kBands = 24, kCoefficients = 12;

// Mel cepstra (of the log amplitude) of 25 ms frames every 10 ms; the frame's energy in `energy`.
std::vector<std::vector<double>> mel_cepstra(const std::vector<int16_t>& s, int rate, std::vector<double>& energy) {
    auto mel = [](double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); };
    auto hz = [](double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); };
    std::vector<double> edges(kBands + 2);
    for (int i = 0; i < kBands + 2; ++i) edges[i] = hz(mel(rate / 2.0) * i / (kBands + 1)) * kFft / rate;
    const long window = rate * 25 / 1000, hop = rate / 100;
    std::vector<std::vector<double>> out;
    energy.clear();
    for (long start = 0; start + window <= static_cast<long>(s.size()); start += hop) {
        std::vector<float> re(kFft, 0.0f), im(kFft, 0.0f);
        double e = 0;
        for (long i = 0; i < window; ++i) {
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
                const double weight = std::max(0.0, std::min(rise, fall));
                bands[b] += weight * (static_cast<double>(re[k]) * re[k] + static_cast<double>(im[k]) * im[k]);
            }
        std::vector<double> c(kCoefficients + 1, 0.0);
        for (int q = 0; q <= kCoefficients; ++q)
            for (int b = 0; b < kBands; ++b)
                c[q] += 0.5 * std::log(bands[b] + 1.0) * std::cos(M_PI * q * (b + 0.5) / kBands);
        for (double& v : c) v *= std::sqrt(2.0 / kBands);
        out.push_back(c);
    }
    return out;
}

}  // namespace

double mel_cepstral_distance(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int rate) {
    std::vector<double> ea, eb;
    const auto ca = mel_cepstra(a, rate, ea), cb = mel_cepstra(b, rate, eb);
    // Frames that sound in the rendering; silence says nothing of the voice.
    std::vector<size_t> ia, ib;
    for (size_t i = 0; i < ca.size(); ++i)
        if (ea[i] >= 300.0 * 300.0) ia.push_back(i);
    for (size_t j = 0; j < cb.size(); ++j)
        if (eb[j] >= 300.0 * 300.0) ib.push_back(j);
    if (ia.empty() || ib.empty()) return -1;
    auto distance = [&](size_t i, size_t j) {
        double d = 0;
        for (int q = 1; q <= kCoefficients; ++q) d += (ca[ia[i]][q] - cb[ib[j]][q]) * (ca[ia[i]][q] - cb[ib[j]][q]);
        return 10.0 / std::log(10.0) * std::sqrt(2.0 * d);
    };
    // Frames paired by dynamic time warping; the mean distance along the path.
    const size_t n = ia.size(), m = ib.size();
    std::vector<double> cost(n * m);
    std::vector<int> steps(n * m);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < m; ++j) {
            const double d = distance(i, j);
            double best = 0;
            int count = 0;
            if (i == 0 && j == 0) {
                best = 0;
            } else {
                best = 1e300;
                auto take = [&](size_t pi, size_t pj) {
                    if (cost[pi * m + pj] < best) {
                        best = cost[pi * m + pj];
                        count = steps[pi * m + pj];
                    }
                };
                if (i > 0 && j > 0) take(i - 1, j - 1);
                if (i > 0) take(i - 1, j);
                if (j > 0) take(i, j - 1);
            }
            cost[i * m + j] = best + d;
            steps[i * m + j] = count + 1;
        }
    return cost[n * m - 1] / steps[n * m - 1];
}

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
