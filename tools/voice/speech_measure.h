// Measurements of rendered speech against the phoneme file it was made
// from: length, fundamental frequency on voiced frames, mel-cepstral
// distance between two renderings, and sample steps that stand out
// (clicks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PhoSound {
    std::string name;
    double ms = 0;
    std::vector<std::pair<double, double>> points;  // (percent of the sound, Hz)
};

// Reads MBROLA phoneme lines (comments with ';' and blank lines passed over).
std::vector<PhoSound> read_pho(const std::string& text);
double pho_ms(const std::vector<PhoSound>& sounds);
// The pitch contour at time t (ms), interpolated between the pitch points;
// before the first point and after the last the nearest point; 0 without any.
double pho_pitch(const std::vector<PhoSound>& sounds, double t);
// True when t (ms) lies in a sound that is not a pause.
bool pho_voiced_sound(const std::vector<PhoSound>& sounds, double t);

// F0 in Hz per 10 ms frame (frame i centred at 10 i + 20 ms); 0 for an
// unvoiced or silent frame.
std::vector<double> frame_pitch(const std::vector<int16_t>& s, int rate);

// Median of |f - contour| / contour over frames voiced in the signal and
// lying in a sounding sound of the phoneme file; -1 without such frames.
double median_pitch_error(const std::vector<double>& f0, const std::vector<PhoSound>& sounds);

// Mean mel-cepstral distance in dB (coefficients 1 to 12) between two
// renderings of the same phoneme file over their sounding frames, paired
// by dynamic time warping; -1 when one of them is silent.
double mel_cepstral_distance(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int rate);

// Positions where the step between two samples is larger than `factor`
// times every step in the 5 ms on each side (a gap of 0.5 ms left out) and
// above `floor`: clicks, since speech changes smoothly at that scale.
std::vector<long> sample_step_clicks(const std::vector<int16_t>& s, int rate, double factor, int floor);
