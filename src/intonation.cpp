/*
 * Builds a sentence's pitch contour and stores it as pitch points in its sounds. Intonation_Model
 * takes four line values (top and base, start and end) from the voice's ".int" file; compute walks
 * the syllable list, adding sound durations into a running time tau, and turns boundaries,
 * syllables and inline commands into I_Command entries: peaks (from a Proslist or from tone
 * labels), pitch shifts and sung notes. sample then caches each command's PeakShape and calls
 * f0_walk at growing times with a cursor, so the command list is not walked from its start at
 * every point. print_parameters and read_parameters write and read the command list as
 * fixed-column text, and octave_factor is per-thread state that SetOctave commands set and Singing
 * commands read.
 */
#include "intonation.h"

#include "diag.h"
#include "phonemes.h"
#include "sentence_lists.h"
#include "singing.h"
#include "text_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Scale applied to every sung note frequency; a SetOctave command changes it and the change lasts
// for later sentences on the same thread.
thread_local float octave_factor = 0.5f;

namespace {

float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

bool is_vowel_sound(const std::string& name) { return ::is_vowel_sound(name.c_str()); }

// Values of I_Command::time that mark a pitch shift and a sung note; peaks hold a real anchor time
// instead.
const int kShift = -999, kNote = -1000;
// Range of the pitch points written out: what MBROLA renders without complaint.
const double kLowestPitch = 20.0, kHighestPitch = 1500.0;  // above any singing voice
// Bound on the running pitch_shift that f0_walk accumulates.
const long long kMaxPitchShift = 100000;
// Converts a tree's flank value into radians per ms, per percent of height.
const double kSlopeScale = 0.7856425;

}  // namespace

// The first letter picks the note, and a second letter 'i' raises c and f while 's' lowers e and
// a; a "'" among the next three characters doubles the result once. Example: "a'" gives 880, "cis"
// gives 277.18, null, empty or unknown names give 350.
double note_frequency(const char* name) {
    if (!name || !*name) return 350.0;
    const char first = name[0], second = name[1];
    double hz;
    switch (first) {
        case 'c': hz = second == 'i' ? 277.18 : 261.63; break;
        case 'd': hz = 293.67; break;
        case 'e': hz = second == 's' ? 311.13 : 329.0; break;
        case 'f': hz = second == 'i' ? 369.99 : 349.23; break;
        case 'g': hz = 392.0; break;
        case 'a': hz = second == 's' ? 415.31 : 440.0; break;
        case 'b': hz = 466.16; break;
        case 'h': hz = 493.88; break;
        default: hz = 350.0; break;
    }
    for (int i = 1; i <= 3 && name[i - 1]; ++i)
        if (name[i] == '\'') {
            hz *= 2.0;
            break;
        }
    return hz;
}

namespace {

// Both parts of a syllable in one walk of its sounds: the onset up to the
// first vowel, the rhyme from there (everything is onset without a vowel).
struct SyllableParts {
    int onset = 0, rhyme = 0;
};
// Sound indices are 1-based: a syllable whose first index is 0 or below gets zero for both parts.
// Example: sounds of 60, 40, 120 and 70 where the third is the first vowel give onset 100 and
// rhyme 190.
SyllableParts syllable_parts(const Syllableinfo& syl, Soundlist& sounds) {
    SyllableParts p;
    bool in_rhyme = false;
    for (int i = 0; i < syl.sound_count && syl.first_sound_index > 0; ++i) {
        const Soundinfo* s = sounds.get(syl.first_sound_index + i);
        if (!in_rhyme && is_vowel_sound(s->name)) in_rhyme = true;
        (in_rhyme ? p.rhyme : p.onset) += s->duration;
    }
    return p;
}

}  // namespace

int onset_duration(const Syllableinfo& syl, Soundlist& sounds) { return syllable_parts(syl, sounds).onset; }

int rhyme_duration(const Syllableinfo& syl, Soundlist& sounds) { return syllable_parts(syl, sounds).rhyme; }

// Duration of the syllable's first vowel; fallback when it has no vowel or no sounds.
int vowel_duration(const Syllableinfo& syl, Soundlist& sounds, int fallback) {
    for (int i = 0; i < syl.sound_count && syl.first_sound_index > 0; ++i) {
        const Soundinfo* s = sounds.get(syl.first_sound_index + i);
        if (is_vowel_sound(s->name)) return s->duration;
    }
    return fallback;
}

// Sums the durations from the sound after the first vowel up to the next "pau" or the end of the
// list, so it can run past the syllable's own sounds. No vowel gives 0. Example: after the vowel
// 70 and 30 before a pause, factor 0.5, gives 50.
double duration_to_pause(const Syllableinfo& syl, Soundlist& sounds, double factor) {
    int at = -1;
    for (int i = 0; i < syl.sound_count && syl.first_sound_index > 0; ++i)
        if (is_vowel_sound(sounds.get(syl.first_sound_index + i)->name)) {
            at = syl.first_sound_index + i + 1;
            break;
        }
    double sum = 0;
    for (int i = at; at > 0 && i <= sounds.count(); ++i) {
        const Soundinfo* s = sounds.get(i);
        if (s->name == "pau") break;
        sum += s->duration;
    }
    return sum * factor;
}

// Reads up to four lines in the order of lines[]; lines that are absent keep their defaults and a
// non-number reads as 0, yet the model still counts as loaded.
Intonation_Model::Intonation_Model(const char* voice, const char* inv_path) {
    std::string path = std::string(inv_path ? inv_path : "") + (voice ? voice : "") + ".int";
    FILE* f = counted_fopen(path.c_str(), "r");
    if (!f) {
        // The lines keep their defaults so the pitch stays defined, but it
        // is not the voice's.
        syndata_error("Intonation_Model", "modelfile not found", kErrorSetup);
        report_unusable_file(path, "missing or unreadable", true);
        return;
    }
    float* lines[4] = {&top_start, &top_end, &base_start, &base_end};
    char buf[256];
    for (float* v : lines) {
        if (!std::fgets(buf, sizeof buf, f)) break;
        *v = std::strtof(buf, nullptr);
        // The rest of an over-long line is not a further value.
        while (!std::strchr(buf, '\n') && std::fgets(buf, sizeof buf, f)) {
        }
    }
    counted_fclose(f);
    model_loaded = true;
}

Intonation_Model::~Intonation_Model() = default;

// Moves all four line ends by the same amount so base_start becomes hz and the shape is kept, then
// clamps. Example: base_start 100, hz 120 moves every end up by 20.
int Intonation_Model::set_base_pitch(float hz) {
    float shift = hz - base_start;
    base_start = clampf(base_start + shift, 50, 400);
    base_end = clampf(base_end + shift, 50, 400);
    top_start = clampf(top_start + shift, 50, 500);
    top_end = clampf(top_end + shift, 50, 500);
    return 1;
}

// Sets the top line hz above the base line at both ends, so it depends on base_end, which
// set_declination changes; the order of these calls matters.
int Intonation_Model::set_pitch_range(float hz) {
    top_start = clampf(base_start + hz, 50, 500);
    top_end = clampf(base_end + hz, 50, 500);
    return 1;
}

// Both lines end hz below where they start, which overwrites any earlier end values. Example:
// top_start 150, base_start 100, hz 30 give top_end 120 and base_end 70.
int Intonation_Model::set_declination(float hz) {
    top_end = clampf(top_start - hz, 50, 500);
    base_end = clampf(base_start - hz, 50, 400);
    return 1;
}

// A zero flank becomes 0.01 so the slope never vanishes. With a nonzero amplitude, the flanks are
// divided by the amplitude (and scaled), and the amplitude turns from percent into a fraction; a
// zero amplitude stores the raw values and adds no height.
void Intonation_Model::add_peak(int anchor, float delay, float amplitude, float left, float right) {
    I_Command c;
    c.time = anchor;
    c.offset = delay;
    c.left = left == 0.0f ? 0.01 : left;
    c.right = right == 0.0f ? 0.01 : right;
    c.amplitude = amplitude;
    if (amplitude != 0.0f) {
        c.left = c.left * kSlopeScale / amplitude / 2.0;
        c.right = c.right * kSlopeScale / amplitude / 2.0;
        c.amplitude = amplitude / 100.0;
    }
    commands.push_back(c);
    ++peak_count;
}

// Peak parameters from a tone label when no Proslist is given; n is the count to the next
// boundary. The first peak after a boundary gets the left flank 0.002. Example: "H" with
// prominence 10 on the first syllable gives amplitude 0.2 and offset 170. An unknown label adds
// nothing and leaves peak_count unchanged, which compute checks.
void Intonation_Model::label_peak(const std::string& label, int prominence, int anchor, int n,
                                  int syllable_number, int peaks_since_boundary) {
    const double p = prominence;
    I_Command c;
    c.time = anchor;
    if (label == "H") {
        c.amplitude = 0.02 * p;
        c.offset = static_cast<float>(p + (syllable_number == 1 ? 160 : syllable_number == 2 ? 110 : 100));
        c.left = peaks_since_boundary == 0 ? 0.002 : 0.0003 * p;
        c.right = 0.0002 * p;
    } else if (label == "N") {
        c.amplitude = 0.38;
        c.offset = syllable_number == 1 ? 160.0f : syllable_number == 2 ? 110.0f : 60.0f;
        c.left = peaks_since_boundary == 0 ? 0.002 : 0.0015;
        c.right = 0.001;
    } else if (label == "FHe") {
        c.amplitude = 0.8;
        c.offset = static_cast<float>(100 * (n + 1));
        c.left = 0.003;
        c.right = 0.0000001;
    } else if (label == "EHe") {
        c.amplitude = 0.02 * p;
        c.offset = static_cast<float>(60 * n - 240);
        c.left = 0.0002 * p;
        c.right = 0.001 * std::max(2 - n, 0) + 0.001;
    } else if (label == "EHw") {
        c.amplitude = 0.5;
        c.offset = static_cast<float>(80 * (n + 1));
        c.left = 0.002;
        c.right = 0.001;
    } else {
        return;
    }
    commands.push_back(c);
    ++peak_count;
}

// With product equal to 1 the walk is skipped and only the default peak is added. Every boundary
// and syllable takes one Prosinfo, even on the note paths, so the Proslist stays aligned with the
// syllables.
int Intonation_Model::compute(Syllablelist& syllables, Soundlist& sounds, int product, Proslist* prosody) {
    int tau = 0, pause = 0;
    pitch_shift = 0;
    fixed_pitch = 0;
    std::vector<int> notes(kMaxSungNotes, 0);
    int note_index = 0, syllable_number = 0, peaks_since_boundary = 0;
    peak_count = 0;

    if (debug_level > 0) {
        if (prosody) {
            log_printf("\n\nReading prosody values from memory\n");
            log_printf("Output Prosody Generation Module:\n\n");
            if (log_file) prosody->print(log_file);
        } else {
            log_printf("using default rules for prosody generation\n");
        }
    }
    if (prosody) prosody->reset();
    auto next_pros = [&]() { return prosody ? prosody->get_next() : Prosinfo{}; };

    const std::vector<const Syllableinfo*> entries = syllables.entries_in_place();

    for (size_t i = 0; product != 1 && i < entries.size(); ++i) {
        const Syllableinfo& e = *entries[i];
        if (e.is_boundary()) {
            if (e.text == "SATZ" || e.text == "PHRASE") peaks_since_boundary = 0;
            // The boundary's first sound is its pause; the peak is anchored at the pause's start,
            // tau - pause.
            if (e.sound_count > 0 && e.first_sound_index > 0) {
                pause = sounds.get(e.first_sound_index)->duration;
                tau += pause;
            }
            if (prosody) {
                Prosinfo p = next_pros();
                add_peak(tau - pause, p.delay, p.amplitude, p.betali, p.betare);
                ++peaks_since_boundary;
            }
        } else if (e.is_command()) {
            read_command(e.text, notes, note_index, tau);
        } else if (e.is_syllable()) {
            ++syllable_number;
            const SyllableParts parts = syllable_parts(e, sounds);
            const int onset = parts.onset;
            tau += onset;
            // A pending note starts at the syllable's start, tau - onset; the index then advances
            // but stays within the last slot.
            if (notes[static_cast<size_t>(note_index)] != 0) {
                next_pros();
                I_Command c;
                c.time = kNote;
                c.offset = static_cast<float>(tau - onset);
                c.left = c.right = 0.001;
                c.amplitude = notes[static_cast<size_t>(note_index)];
                commands.push_back(c);
                notes[static_cast<size_t>(note_index)] = 0;
                note_index = std::min(note_index + 1, kMaxSungNotes - 1);
            } else if (note_index > 0) {
                next_pros();
                I_Command c;
                c.time = kNote;
                c.offset = static_cast<float>(tau - onset);
                c.left = c.right = 0.001;
                c.amplitude = 0;
                commands.push_back(c);
                note_index = 0;
            } else if (prosody) {
                Prosinfo p = next_pros();
                // Labels beginning with '.' or '-' get no peak, though their Prosinfo is still
                // taken.
                if (!e.label.empty() && e.label[0] != '.' && e.label[0] != '-') {
                    add_peak(tau, p.delay, p.amplitude, p.betali, p.betare);
                    ++peaks_since_boundary;
                }
            } else {
                int before = peak_count;
                syllables.at(static_cast<int>(i) + 1);
                label_peak(e.label, e.prominence, tau, syllables.count_to_boundary(), syllable_number,
                           peaks_since_boundary);
                if (peak_count > before) ++peaks_since_boundary;
            }
            tau += parts.rhyme;
        }
    }

    // A contour with no peak still gets one default peak at time 0.
    if (peak_count == 0) {
        I_Command c;
        c.time = 0;
        c.offset = 80;
        c.left = 0.002;
        c.right = 0.001;
        c.amplitude = 0.5;
        commands.push_back(c);
        log_printf("NO INTONATION PEAKS FOUND FOR UTTERANCE - DEFAULT ADDED\n");
    }
    if (debug_level > 0 && log_file) {
        log_printf("\n\nIntonation Parameters:\n\n");
        print_parameters(log_file, tau);
    }
    sample(sounds, tau);
    return 1;
}

// tau is the time at which a shift starts. Other commands and unknown "{P"/"{S" commands change
// nothing.
void Intonation_Model::read_command(const std::string& text, std::vector<int>& notes, int& note_index,
                                    int tau) {
    // The commands below all begin "{P" or "{S"; most a sentence holds do not.
    const char second = text.size() > 1 ? text[1] : '\0';
    if (second != 'P' && second != 'S') return;
    if (starts_with(text, "{Pitch:")) {
        I_Command c;
        c.time = kShift;
        c.offset = static_cast<float>(tau);
        if (!commands.empty()) {
            c.left = commands.back().left;
            c.right = commands.back().right;
        }
        // A shift beyond any voice's range would only overflow the sum.
        double hz = std::strtod(text.c_str() + 7, nullptr);
        // Clamped to ±1000 Hz; a non-finite value becomes 0. The flanks are copied from the last
        // command, when there is one.
        c.amplitude = std::isfinite(hz) ? std::max(-1000.0, std::min(1000.0, hz)) : 0.0;
        commands.push_back(c);
    } else if (starts_with(text, "{SetOctave:")) {
        static const struct {
            const char* name;
            float factor;
        } kOctaves[] = {{"c'''", 4.0f}, {"c''", 2.0f}, {"c'", 1.0f}, {"c", 0.5f}, {"C", 0.25f}};
        const char* value = text.c_str() + 11;
        for (const auto& o : kOctaves)
            if (std::strncmp(value, o.name, std::strlen(o.name)) == 0) {
                octave_factor = o.factor;
                break;
            }
    } else if (starts_with(text, "{Singing:")) {
        // A new song replaces every pending note. Example: "a'" with octave_factor 0.5 gives 440.
        // Notes beyond the vector's size are dropped.
        std::vector<SungNote> sung = parse_singing(text.c_str() + 9);
        std::fill(notes.begin(), notes.end(), 0);
        for (size_t i = 0; i < sung.size() && i < notes.size(); ++i)
            notes[i] = static_cast<int>(note_frequency(sung[i].name.c_str()) * octave_factor);
        note_index = 0;
    }
}

// Computes the cosine and stores it with the angle's bit pattern in the slot that slot_of picks,
// overwriting what the slot held before.
double CosineCache::compute(float angle) {
    // The slots are made only once pitch points are sampled: made with the
    // model, they would sit below the lexicon's loading buffers and raise the
    // peak memory by far more than their own size. Empty slots hold a NaN
    // pattern as their angle and its cosine, so even that NaN is right.
    if (slots.empty()) {
        const unsigned empty = 0xFFFFFFFFu;
        float nan;
        std::memcpy(&nan, &empty, sizeof nan);
        slots.assign(size_t{1} << kSlotBits, Slot{std::cos(static_cast<double>(nan)), empty});
    }
    unsigned bits;
    std::memcpy(&bits, &angle, sizeof bits);
    Slot& s = slots[slot_of(bits)];
    s.value = std::cos(static_cast<double>(angle));
    s.angle_bits = bits;
    return s.value;
}



namespace {

// The value at time u of a line from start to end over length T.
double line_at(double T, double u, float start, float end) {
    // Straight line, with u = 0 at start and u = T at end; a length of 0 or less gives start.
    // Example: T 1000, u 250, start 200, end 100 gives x 0.75 and 175.
    double x = T > 0 ? (T - u) / T : 1.0;
    return end + (start - end) * x;
}

}  // namespace

// The height a peak can reach is the gap between the top and base lines at its centre.
Intonation_Model::PeakShape Intonation_Model::peak_shape(const I_Command& c, int length) const {
    PeakShape p;
    p.centre = static_cast<double>(c.time) + c.offset;
    p.span = line_at(length, p.centre, top_start, top_end) - line_at(length, p.centre, base_start, base_end);
    return p;
}

// Shift commands zero their amplitude once applied, so pitch_shift counts each shift only once
// over successive calls; times must therefore grow from call to call. fixed_pitch and pitch_shift
// are member state that persists between calls.
template <bool kWalking>
inline double Intonation_Model::f0_walk(int t, int length, WalkCursor* cursor) {
    if (!kWalking) cursor = nullptr;
    double b = line_at(length, t, base_start, base_end);

    // Shift and note commands steer the contour; only peaks give it shape.
    // With a cursor the walk resumes after the elements that an earlier,
    // smaller t has already passed for good, so sampling a long sentence
    // does not walk the whole list at every point.
    const I_Command* next = nullptr;
    const I_Command* before = nullptr;
    size_t next_at = 0, before_at = 0;  // their indices
    size_t i = 0;
    bool in_prefix = cursor != nullptr;
    if (cursor) {
        i = cursor->settled;
        if (cursor->has_note) fixed_pitch = cursor->note;
        if (cursor->has_before) {
            before_at = cursor->before;
            before = &commands[before_at];
        }
    }
    const size_t n = commands.size();
    for (; i < n; ++i) {
        I_Command& c = commands[i];
        bool passed = true;
        if (c.time == kShift) {
            if (static_cast<int>(c.offset) < t) {
                // Saturates: a sentence of many shifts must not overflow the sum.
                pitch_shift = static_cast<int>(std::max(-kMaxPitchShift, std::min(kMaxPitchShift,
                    static_cast<long long>(pitch_shift) + static_cast<long long>(c.amplitude))));
                c.amplitude = 0;
            } else {
                passed = false;
            }
        } else if (c.time == kNote) {
            if (static_cast<int>(c.offset) < t) {
                fixed_pitch = static_cast<int>(c.amplitude);
                if (in_prefix) {
                    cursor->has_note = true;
                    cursor->note = fixed_pitch;
                }
            } else {
                passed = false;
            }
        } else if (c.time >= -998 && (cursor ? shapes[i].centre : static_cast<double>(c.time) + c.offset) > t) {
            next = &c;
            next_at = i;
            break;
        } else {
            before = &c;
            before_at = i;
            if (in_prefix) {
                cursor->has_before = true;
                cursor->before = i;
            }
        }
        // settled advances only over an unbroken run of passed elements; a shift or note not yet
        // reached ends the run, so it is visited again at later times.
        if (in_prefix) {
            if (passed)
                cursor->settled = i + 1;
            else
                in_prefix = false;
        }
    }
    // A sung note replaces the contour and also ignores pitch_shift.
    if (fixed_pitch >= 1) return fixed_pitch;

    // Within about ±1.57 radians of the centre, a peak adds 0.5·cos²·span·amplitude to the base; a
    // larger flank value gives a narrower peak. Example: at the centre, span 100 and amplitude
    // 0.38 add 19.
    auto height = [&](const I_Command& e, size_t at, double slope, bool* in_range) {
        const PeakShape p = cursor ? shapes[at] : peak_shape(e, length);
        float angle = static_cast<float>(slope * (t - p.centre));
        if (in_range) *in_range = angle > -1.57f && angle < 1.57f;
        if (angle > -1.57f && angle < 1.57f) {
            double c = cosines.cosine(angle);
            return b + 0.5 * c * c * p.span * e.amplitude;
        }
        return b;
    };

    double A = 0, B = 0;
    if (next) {
        bool in_range = false;
        A = height(*next, next_at, next->left, &in_range);
        double h = in_range ? A - b : 0.0;
        B = before ? height(*before, before_at, before->right, nullptr) : 0.0;
        // A negative next peak lowers both the baseline and the previous peak's value by its own
        // depth, and its own value is dropped.
        if (next->amplitude < 0) {
            B += h;
            b += h;
            A = 0;
        }
    } else if (before) {
        B = height(*before, before_at, before->right, nullptr);
    }
    double r;
    // The previous peak wins when it is above both the next peak and the base; otherwise the next
    // one wins when it is above the base.
    if (A < B && B > b)
        r = B;
    else if (A > b)
        r = A;
    else
        r = b;
    return r + pitch_shift;
}

double Intonation_Model::f0_at(int t, int length) { return f0_walk<false>(t, length, nullptr); }

// Points fall on a grid of 20 whose offset g carries across sounds. Example: a sound of 50 gets
// points at 0, 20 and 40, and the next sound then starts at 10. A negative duration ends the
// sampling.
void Intonation_Model::sample(Soundlist& sounds, int length) {
    WalkCursor cursor;  // the points are sampled at growing times
    shapes.clear();
    for (const I_Command& c : commands) shapes.push_back(peak_shape(c, length));
    int start = 0, g = 0;
    const int n = sounds.count();
    for (int i = 1; i <= n; ++i) {
        Soundinfo* s = sounds.get(i);
        if (s->duration < 0) break;
        // A sound longer than the points it can hold (a long pause, a sung
        // note) gets them spread over its whole length, not crowded at its start.
        const int grid = g <= s->duration ? (s->duration - g) / 20 + 1 : 0;
        // When spread, the kMaxPitchPoints points span from g to the sound's end, and g then jumps
        // to where the plain grid would have ended, so the next sound keeps the same spacing.
        const bool spread = grid > kMaxPitchPoints;
        int k = 0;
        while (g <= s->duration) {
            const int at = spread ? g + static_cast<int>(static_cast<long long>(s->duration - g) * k /
                                                         (kMaxPitchPoints - 1))
                                  : g;
            double f = f0_walk<true>(start + at, length, &cursor);
            // A tree that computed no finite peak must not reach the output.
            if (!std::isfinite(f)) f = length > 0 ? base_end + (base_start - base_end) * (length - start - at) /
                                                                  static_cast<double>(length)
                                                  : base_start;
            // MBROLA refuses a pitch of 0 Hz or below, and very high ones; shifts can push the contour there.
            f = std::max(kLowestPitch, std::min(kHighestPitch, f));
            if (s->point_count < kMaxPitchPoints) {
                s->point_f0[static_cast<size_t>(s->point_count)] = static_cast<float>(f);
                s->point_time[static_cast<size_t>(s->point_count)] = static_cast<float>(at);
                ++s->point_count;
            }
            if (spread && ++k < kMaxPitchPoints) continue;
            if (spread) g += 20 * (grid - 1);
            g += 20;
        }
        start += s->duration;
        g -= s->duration;
    }
}

// One P line, then one A line per command, with the flanks and amplitude scaled back by the
// amplitude and written as percent; the columns are the ones that read_parameters reads.
void Intonation_Model::print_parameters(FILE* out, long length) const {
    if (!out) return;
    std::fprintf(out, "P       :%8d %8ld %8.2f %8.2f %8.2f %8.2f\n", 0, length, top_start, top_end, base_start,
                 base_end);
    for (const I_Command& c : commands)
        std::fprintf(out, "A       :%8ld %8.3f %8.3f %8.3f %8.3f\n", static_cast<long>(c.time), c.offset,
                     c.left * 100 * c.amplitude / kSlopeScale, c.right * 100 * c.amplitude / kSlopeScale,
                     c.amplitude * 100);
}

// Appends to the commands it already holds and returns the length from the last P line; every
// other line becomes a command.
long Intonation_Model::read_parameters(FILE* in) {
    long length = 0;
    char buf[512];
    // A column past the end of a short line reads as 0.
    auto at = [&](size_t col) { return std::strlen(buf) > col ? std::strtod(buf + col, nullptr) : 0.0; };
    while (in && std::fgets(buf, sizeof buf, in)) {
        if (buf[0] == 'P') {
            length = static_cast<long>(at(18));
            top_start = static_cast<float>(at(27));
            top_end = static_cast<float>(at(36));
            base_start = static_cast<float>(at(45));
            base_end = static_cast<float>(at(54));
            continue;
        }
        I_Command c;
        c.time = static_cast<int>(at(9));
        c.offset = static_cast<float>(at(18));
        double amp = at(45);
        c.left = at(27);
        c.right = at(36);
        if (amp != 0) {
            c.left = c.left * kSlopeScale / amp;
            c.right = c.right * kSlopeScale / amp;
        }
        c.amplitude = amp / 100;
        commands.push_back(c);
    }
    return length;
}
