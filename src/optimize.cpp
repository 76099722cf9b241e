#include "optimize.h"

#include "diag.h"

#include <cmath>

namespace {

bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Twiddle factors e^(-2 pi i k / n), computed once per size and kept.
const std::vector<float>& twiddles(int n, bool imaginary) {
    static int size = 0;
    static std::vector<float> cos_t, sin_t;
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

int ilog2(int n) {
    int bits = 0;
    for (unsigned v = n > 0 ? static_cast<unsigned>(n - 1) : 0u; v; v >>= 1) ++bits;
    return bits;
}

void fft(float* re, float* im, int n) {
    if (!power_of_two(n) || n < 2) return;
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
    if (!power_of_two(n) || n < 4) return out;
    std::vector<float> re, im;
    real_fft(x, n, re, im);
    out.assign(n, 0.0f);
    for (int i = 0; i < n / 2; ++i) {
        const double p = static_cast<double>(re[i]) * re[i] + static_cast<double>(im[i]) * im[i];
        out[i] = p > 0.000001 ? static_cast<float>(10.0 * std::log10(p)) : 0.0f;
    }
    return out;
}

std::vector<float> mel_filterbank(const float* spectrum, int length, float w, int& count) {
    static float table_w = -1.0f;
    static int table_length = -1;
    static std::vector<int> centre, width;
    const int c = static_cast<int>(10.0 * std::log2(1.0 + w));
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
        const int m = centre[i], h = width[i] / 2;
        auto at = [&](int k) { return k >= 0 && k < length ? spectrum[k] : 0.0f; };
        double a = 1.0, s = at(m);
        for (int k = 1; k <= h - 1; ++k) {
            const double rk = static_cast<double>(k) / h, rhk = static_cast<double>(h - k) / h;
            a += 2.0 * rk;
            s += at(m + k) * rhk + at(m + k - h) * rk;
        }
        const double v = s / a;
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
        for (int j = 0; j <= length - 2; ++j) sum += std::cos(i * j * 3.14257 / length) * spectrum[j];
        out[i] = static_cast<float>(sum);
    }
    return out;
}

std::vector<float> frame_features(const int16_t* x, int frame, OptimizeMethod method) {
    std::vector<float> samples(x, x + frame);
    std::vector<float> spectrum = log_power_spectrum(samples.data(), frame);
    if (spectrum.empty()) return spectrum;
    const int half = frame / 2;
    spectrum.resize(half);
    int bands = 0;
    switch (method) {
    case OptimizeMethod::mel_filterbank: return mel_filterbank(spectrum.data(), half, 8.0f, bands);
    case OptimizeMethod::mel_cepstrum: return mel_cepstrum(spectrum.data(), half, 8.0f, 16);
    case OptimizeMethod::fft_cepstrum: return fft_cepstrum(spectrum.data(), half, 16);
    default: return spectrum;
    }
}
