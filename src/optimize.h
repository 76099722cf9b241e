// Join optimisation: moves the join between two units that meet inside a
// sound to the pair of frames whose spectra are most alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The feature each frame is compared by.
enum class OptimizeMethod { none, mel_cepstrum, mel_filterbank, fft_cepstrum, fft_spectrum };

// The method named in an Optimize value (keywords found as substrings).
OptimizeMethod optimize_method(const std::string& value);

// The number of bits of n - 1: 8 for 256.
int ilog2(int n);
// In-place radix-2 complex transform of n points (n a power of two).
void fft(float* re, float* im, int n);
// The transform of n real samples as n / 2 complex bins.
void real_fft(const float* x, int n, std::vector<float>& re, std::vector<float>& im);
// n values of which the first n / 2 are the log power spectrum (dB) of the
// n samples (n a power of two); empty when n is not.
std::vector<float> log_power_spectrum(const float* x, int n);
// Mel filter-bank band values (count of them) of a spectrum of `length` values
// covering `bandwidth_khz`.
std::vector<float> mel_filterbank(const float* spectrum, int length, float bandwidth_khz, int& count);
// `coefficients` cosine-transform coefficients of the mel filter-bank values.
std::vector<float> mel_cepstrum(const float* spectrum, int length, float bandwidth_khz, int coefficients);
// `coefficients` cosine-transform coefficients of the spectrum itself.
std::vector<float> fft_cepstrum(const float* spectrum, int length, int coefficients);
// Features selected by no method, kept for other measures of a join:
// the order-18 prediction coefficients of a Hamming-windowed frame (19 values),
std::vector<float> lpc18(const float* x, int n);
// the log spectrum (dB, n / 2 values) those coefficients describe,
std::vector<float> lpc_log_spectrum(const float* x, int n);
// cepstral coefficients of a predictor,
std::vector<float> lpc_to_cepstrum(const std::vector<float>& predictor, int coefficients);
// a distance between two predictors (of their cepstra),
float lpc_distance(const std::vector<float>& a, const std::vector<float>& b);
// the log power spectrum averaged over the frames of n samples in count,
std::vector<float> avg_power_spectrum(const float* x, int count, int n);
// and the mel cepstrum of a whole signal (its averaged spectrum).
std::vector<float> mel_cepstrum_signal(const int16_t* x, int count, int khz);

// The features of the frame of `frame` samples at x by the method.
std::vector<float> frame_features(const int16_t* x, int frame, OptimizeMethod method);

class Inventory;
class Soundlist;
class Unitlist;

// Moves every join inside a sound ('&' borders on both sides) to the best
// pair of frames; the borders become absolute ("!" and a time in ms).
// Returns -1 when the list has been walked through.
int Optimize(Unitlist& units, Soundlist& sounds, Inventory& inventory, const std::string& method);
// On entry the positions are the lengths of the two runs; on return the
// chosen positions within them. d: the right unit's first sound in ms.
void optimize_join(const int16_t* a, long& position_a, const int16_t* b, long& position_b, int khz, float d,
                   const std::string& method);
