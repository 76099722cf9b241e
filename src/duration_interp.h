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

    Durationlist list;
    int khz;
    Duration_unit m1, m2;
    float last_f0 = 0, last_pos = 0, next_f0 = 0, next_pos = 0;
    int next_point = 0;
    long label_time = 0;
};
