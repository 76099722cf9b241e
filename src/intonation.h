// Intonation_Model: the pitch contour of a sentence (declining top and base
// lines with raised-cosine accent peaks), sampled into its sounds.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

class Syllablelist;
class Soundlist;
class Proslist;
struct Syllableinfo;

// Process-wide factor of sung notes (initially 0.5).
extern thread_local float octave_factor;

// Hz of a note name such as "a", "cis'", "es".
double note_frequency(const char* name);
// Durations of the syllable's sounds before its first vowel (all without
// one), and from the first vowel to the syllable's end (0 without one).
int onset_duration(const Syllableinfo& syl, Soundlist& sounds);
int rhyme_duration(const Syllableinfo& syl, Soundlist& sounds);
// The duration of the syllable's first vowel, or fallback without one.
int vowel_duration(const Syllableinfo& syl, Soundlist& sounds, int fallback);
// factor times the durations from the sound after the syllable's first
// vowel up to the next pause.
double duration_to_pause(const Syllableinfo& syl, Soundlist& sounds, double factor);

// std::cos of float angles, remembered: the flanks of a sentence's peaks come
// from a few slopes at whole ms, so the same few thousand angles come back
// at nearly every pitch point. Each slot holds one angle and its cosine.
class CosineCache {
public:
    double cosine(float angle) {
        if (!slots.empty()) {
            unsigned bits;
            std::memcpy(&bits, &angle, sizeof bits);
            const Slot& s = slots[slot_of(bits)];
            if (s.angle_bits == bits) return s.value;
        }
        return compute(angle);
    }

private:
    static constexpr int kSlotBits = 13;  // 8192 slots: 128 KB
    static size_t slot_of(unsigned bits) { return (bits * 2654435761u) >> (32 - kSlotBits); }
    double compute(float angle);

    struct Slot {
        double value;
        unsigned angle_bits;
    };
    std::vector<Slot> slots;
};

struct I_Command {
    int time = -1;         // anchor ms; -999 pitch shift, -1000 sung note
    float offset = 0.0f;   // peak delay, or activation time of a shift/note
    double left = 0.0;     // rising-flank slope, radians per ms
    double right = 0.0;    // falling-flank slope
    double amplitude = 0;  // peak fraction, shift Hz or note Hz
};

class Intonation_Model {
public:
    // The sentence's commands in the order they were made, which is the
    // order of the sentence.
    using I_Commandlist = std::vector<I_Command>;

    Intonation_Model(const char* voice, const char* inv_path);
    ~Intonation_Model();
    Intonation_Model(const Intonation_Model&) = delete;
    Intonation_Model& operator=(const Intonation_Model&) = delete;

    bool loaded() const { return model_loaded; }

    float get_base_pitch() const { return base_start; }
    int set_base_pitch(float hz);
    float get_pitch_range() const { return top_start - base_start; }
    int set_pitch_range(float hz);
    float get_declination() const { return base_start - base_end; }
    int set_declination(float hz);
    float get_top_start() const { return top_start; }
    float get_top_end() const { return top_end; }
    float get_base_end() const { return base_end; }

    // Builds the commands and fills the pitch points; always 1.
    int compute(Syllablelist& syllables, Soundlist& sounds, int product, Proslist* prosody);
    double f0_at(int t, int length);
    void clear_commands() { commands.clear(); }
    void print_parameters(FILE* out, long length) const;
    long read_parameters(FILE* in);

    const I_Commandlist& get_commands() const { return commands; }
    void add_command(const I_Command& c) { commands.push_back(c); }

private:
    void add_peak(int anchor, float delay, float amplitude, float left, float right);
    void label_peak(const std::string& label, int prominence, int anchor, int n, int syllable_number,
                    int peaks_since_boundary);
    void read_command(const std::string& text, std::vector<int>& notes, int& note_index, int tau);
    void sample(Soundlist& sounds, int length);
    // How far a walk of the command list has settled for good (see f0_walk).
    struct WalkCursor {
        size_t settled = 0;
        bool has_note = false, has_before = false;
        int note = 0;
        size_t before = 0;
    };
    // With a cursor (kWalking) or without: the sampling's walk is built on
    // its own, with no test of a cursor left in it.
    template <bool kWalking>
    double f0_walk(int t, int length, WalkCursor* cursor);
    // What a peak's height needs of the lines at its centre: one sentence's
    // sampling reads them at every point, so sample() works them out once.
    struct PeakShape {
        double centre = 0;  // ms
        double span = 0;    // top line minus base line there
    };
    PeakShape peak_shape(const I_Command& c, int length) const;

    bool model_loaded = false;
    // Defined lines even without a model file (a middle voice).
    float top_start = 250.0f, top_end = 200.0f, base_start = 150.0f, base_end = 120.0f;
    int pitch_shift = 0;
    int fixed_pitch = 0;
    I_Commandlist commands;
    std::vector<PeakShape> shapes;  // of commands, while sample() runs
    CosineCache cosines;
    int peak_count = 0;
};
