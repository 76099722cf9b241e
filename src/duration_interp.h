// Duration interpolation: the prosody of every sound (duration, pitch
// points, level) mapped onto the output pitch periods between the sound's
// marks in the output markers.
#pragma once

#include "list.h"
#include "periods.h"

#include <cstdio>
#include <string>

class Soundlist;

constexpr int kDurationPoints = 30;
// Sounds in a row without a mark that interpolation passes over.
constexpr int kMaxMissingMarks = 3;

struct Duration_unit {
    std::string name;  // at most 7 characters
    float f0[kDurationPoints] = {};
    int32_t position[kDurationPoints] = {};  // ms from the sound's start
    int32_t points = 0;                       // at most 29; 0 for "pau"
    int32_t intensity = 0;
    int32_t duration = 0;  // ms
    bool end = false;      // the list's end element
};

// Whether the marker name M marks the sound named S.
bool sound_mark_matches(const std::string& marker, const std::string& sound);

class Duration {
public:
    class Durationlist : public List<Duration_unit> {
    public:
        Durationlist() { dflt.end = true; }
        int add(const Duration_unit& u) { return append(u); }
        Duration_unit unit(int n) { return get(n); }
        void scale_duration(int n, float factor);
    };

    explicit Duration(int khz);
    ~Duration();

    int read_soundlist(Soundlist& sounds);
    // Periods from the mark of the current sound on, up to the first mark
    // past b; 0 when the first sound's mark is missing.
    int interpolate(Periodlist& periods, Marklist& markers, long a, long b, FILE* labels);
    void clear() { list.clear(); }
    int units() { return list.count(); }

private:
    Duration_unit take_next();
    // The unit `ahead` places after m2's; the end element past the list.
    Duration_unit peek(int ahead);
    // Reads on from the marker cursor up to a mark of `sound`.
    static bool find_mark(Marklist& markers, const std::string& sound, Markerinfo& mark);
    // For a missing mark of m2: finds the mark of one of the next few sounds
    // from marker `from` on and folds the sounds before it into m1.
    bool resynchronise(Marklist& markers, int from, Markerinfo& mark);

    // The steps of one call: the sentence's first sound, its mark, and per
    // sound the stretch, the gain, the periods' targets and the move to the next.
    void start_sentence();
    bool find_first_mark(Marklist& markers, long a, Markerinfo& first) const;
    float stretch_factor(Periodlist& periods, bool exhausted, long h, long m) const;
    static float sound_gain(const Duration_unit& sound, const std::string& mark);
    void interpolate_sound(Periodlist& periods, bool& exhausted, long d, long h, float u, float g);
    void next_pitch_target(bool& changed);
    float period_f0(const Periodinfo& p, long d, float u, float t) const;
    void end_sound(FILE* labels);

    Durationlist list;
    int khz;
    Duration_unit m1, m2;
    float last_f0 = 0, last_pos = 0, next_f0 = 0, next_pos = 0;
    int next_point = 0;
    long label_time = 0;
};
