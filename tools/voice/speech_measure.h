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

// The pairs of frames that the distance above averages over: frame i of a
// rendering covers the 25 ms from 10 i ms; `db` is the pair's distance.
struct FramePair {
    size_t a = 0, b = 0;
    double db = 0;
};
std::vector<FramePair> mel_cepstral_path(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int rate);

// The classes of sounds the figures are broken down by, from a sound's
// MBROLA name ("_" is a pause, and also the glottal stop).
enum class SoundClass { vowel, nasal, liquid, fricative, plosive, pause };
SoundClass sound_class(const std::string& mbrola_name);
const char* sound_class_name(SoundClass c);

// The sound of `sounds` at t ms, with its start and end; -1 past the end.
long pho_sound_at(const std::vector<PhoSound>& sounds, double t, double& start, double& end);

// How periodic `length` samples from `start` are at about `period`
// samples: the best normalised autocorrelation over the lags within 10 %
// of it (1 for a strictly periodic signal); 0 for silence.
double periodicity(const std::vector<int16_t>& s, size_t start, size_t length, double period);

// The figures of renderings against references (mbrola's renderings of the
// same phoneme files), sentence by sentence: length and F0 error, the
// mel-cepstral distance overall and per sound class (of the reference's
// frame), periodicity of vowels (30 ms frames every 10 ms inside one, at the
// contour's period), joins that break periodicity (units meet in the middle
// of sounds: a voiced sound periodic at its middle in the reference and not
// here), the level (RMS of the non-zero samples) against the reference, and
// sounds of which a half is 26 dB below the reference's.
struct VoiceComparison {
    static const int kClasses = 6;
    int sentences = 0;
    std::vector<double> length_errors, f0_errors;
    double distance_sum = 0, class_sum[kClasses] = {};
    long pairs = 0, class_pairs[kClasses] = {};
    std::vector<double> ours_periodic, theirs_periodic;
    int joins = 0, broken_joins = 0, sounds = 0, silent_sounds = 0;
    double ours_power = 0, theirs_power = 0;
    long ours_count = 0, theirs_count = 0;
    std::string silent_list;  // "sentence:sound" of the first silent sounds

    void add(const std::string& name, const std::vector<PhoSound>& pho, const std::vector<int16_t>& ours,
             const std::vector<int16_t>& theirs, int rate);
    double distance() const;
    double distance(SoundClass c) const;  // -1 without frames of the class
    double periodicity() const;           // medians; -1 without vowel frames
    double reference_periodicity() const;
    double level_db() const;
    std::string report() const;
};

// Positions where the step between two samples is larger than `factor`
// times every step in the 5 ms on each side (a gap of 0.5 ms left out) and
// above `floor`: clicks, since speech changes smoothly at that scale.
std::vector<long> sample_step_clicks(const std::vector<int16_t>& s, int rate, double factor, int floor);
