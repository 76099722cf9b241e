/*
 * Carries each sound's prosody onto the output pitch periods that lie between its mark and the
 * next sound's mark. read_soundlist copies the sounds into the unit list. Each interpolate call
 * restarts the period and marker cursors and finds the mark of the current sound m1. Then, sound
 * by sound, it finds m2's mark, resynchronising on a later sound when that mark is missing, sets
 * every period in between to an interpolated f0, the stretch factor and a gain, and moves m1 on to
 * m2. m1, m2, the pitch targets and the label clock persist between calls, so a call with a = 0
 * must open each sentence.
 */
#include "duration_interp.h"

#include "diag.h"
#include "sentence_lists.h"
#include "unit_text.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// The marker list ends with an element at position -1.
bool end_marker(const Markerinfo& m) { return m.position == -1; }

// NaN fails v == v and becomes 0; other values are clamped to the int16 range and truncated.
int16_t f0_value(float v) {
    if (!(v == v)) return 0;
    if (v > 32767.0f) return 32767;
    if (v < -32768.0f) return -32768;
    return static_cast<int16_t>(v);
}

// Gain g, limited in the sound's middle to five times and at its marks to
// once the period's own level when g is a level above 10.
void period_gain(Periodinfo& p, float g, long d, long m) {
    // Example: with m = 200 and d = 1000, a period at 1050 gives j = 0.5 and k = 3; k is 1 at
    // either mark and 5 at the midpoint, and a sound shorter than 2 samples keeps k = 1.
    const long half = m / 2;
    float k = 1.0f;
    if (half != 0) {
        const float j = static_cast<float>(half + d - p.position) / static_cast<float>(half);
        k = (1.0f - std::fabs(j)) * 4.0f + 1.0f;
    }
    // Gains below 10 are set directly; from 10 on, the gain is divided by the period's own
    // amplitude and capped at k, and a period with no amplitude gets k.
    if (g < 10.0f)
        p.amplitude = g;
    else
        p.amplitude = p.amplitude > 0.0f ? std::min(g / p.amplitude, k) : k;
}

}  // namespace

bool sound_mark_matches(const std::string& M, const std::string& S) {
    const char m0 = at(M, 0), m1 = at(M, 1), m2 = at(M, 2);
    const char s0 = at(S, 0), s1 = at(S, 1), s2 = at(S, 2);
    // The rules are tried in order and the first that holds answers true; from the first-character
    // check on, every rule needs both names to begin alike.
    if (M == S) return true;
    if (std::string_view(M).substr(0, 3) == "PAU" && std::string_view(S).substr(0, 3) == "pau") return true;
    if (m0 == '=' && s0 != '\0' && s0 == m1) return true;
    if (s0 == '=' && m0 != '\0' && m0 == s1) return true;
    if (m0 == '@' && s0 == '=') return true;
    if (s1 == '~' && (m1 == ':' || (m0 != '\0' && m0 == s0))) return true;
    if (s0 == '<' && one_of(m0, "iuo") && s1 == m0) return true;
    if (m0 == '\0' || m0 != s0) return false;
    if (m1 == '0' || s1 == '0') return true;
    if ((m0 == '_' || m0 == '&') && m1 == s1 && (m2 == '0' || s2 == '0')) return true;
    if (m0 == 'a' && (one_of(s1, "iu:IU") || s1 == '\0')) return true;
    if (m0 == 'd' && s1 == ':') return true;
    if (m0 == 'o' && s1 == 'i') return true;
    if (one_of(m0, "EO9@") && s1 == ':') return true;
    if (m1 == ':' && one_of(s0, "Eayoue2i")) return true;
    if (m0 == 'O' && s1 == 'Y') return true;
    return false;
}

void Duration::Durationlist::scale_duration(int n, float factor) {
    get(n);
    // Nothing changes when get did not reach index n or the cursor sits at the list's head.
    if (index() != n || !cur || cur == head) return;
    cur->value.duration = static_cast<int32_t>(cur->value.duration * static_cast<int>(factor));
}

// A non-positive rate falls back to 16. m1 and m2 start as end elements, so interpolate returns 1
// until a call with a = 0 starts a sentence.
Duration::Duration(int khz_) : khz(khz_ > 0 ? khz_ : 16) {
    m1.end = m2.end = true;
}

Duration::~Duration() { clear(); }

int Duration::read_soundlist(Soundlist& sounds) {
    sounds.reset();
    for (;;) {
        Soundinfo s = sounds.List<Soundinfo>::get_next();
        // Duration -1 ends the sound list; sounds of zero duration are left out altogether.
        if (s.duration == -1) break;
        if (s.duration == 0) continue;
        Duration_unit u;
        u.name = s.name.substr(0, 7);
        u.duration = s.duration;
        u.intensity = s.level;
        // Pauses get no pitch points; other sounds keep at most 29, clamped at 0 from below.
        u.points = std::string_view(s.name) == "pau" ? 0 : std::max(0, std::min(s.point_count, kDurationPoints - 1));
        for (int i = 0; i < u.points; ++i) {
            u.f0[i] = s.point_f0[i];
            u.position[i] = static_cast<int32_t>(s.point_time[i]);
        }
        list.add(u);
    }
    if (debug_level > 4) log_printf("%d Duration units\n", list.count());
    // The cursor returns to the start for start_sentence.
    list.reset();
    return 1;
}

// Removes the unit at the cursor (m2's node) and gives the one after it.
Duration_unit Duration::take_next() { return list.remove(); }

Duration_unit Duration::peek(int ahead) {
    int moved = 0;
    while (moved < ahead && list.advance() > 0) ++moved;
    // When the list ends early, the end element is returned; the cursor moves back by exactly the
    // steps it took.
    Duration_unit u = moved == ahead ? list.get() : list.dflt;
    while (moved-- > 0) list.back();
    return u;
}

bool Duration::find_mark(Marklist& markers, const std::string& sound, Markerinfo& mark) {
    for (;;) {
        const Markerinfo* mk = markers.take_next();
        // Markers are consumed as they are read, so a failed search leaves the cursor at the
        // list's end.
        if (!mk || end_marker(*mk)) return false;
        if (sound_mark_matches(mk->name, sound)) {
            mark = *mk;
            return true;
        }
    }
}

// A unit may stand for sounds it has no marks for (a fallback unit "aks"
// for "a j s"). Waiting for such a mark would leave the rest of the
// sentence without prosody; instead the sounds up to the next one whose
// mark is there are folded into m1, so the stretch keeps their durations
// and pitch points.
bool Duration::resynchronise(Marklist& markers, int from, Markerinfo& mark) {
    if (from < 0) return false;
    for (int ahead = 1; ahead <= kMaxMissingMarks; ++ahead) {
        const Duration_unit later = peek(ahead);
        if (later.end) return false;
        // Each try rereads the markers from where the failed search for m2 began.
        markers.get(from);
        if (!find_mark(markers, later.name, mark)) continue;
        if (debug_level > 4)
            log_printf("sound %s not found in dd m2, resynchronised on %s\n", m2.name.c_str(), later.name.c_str());
        for (int i = 0; i < ahead; ++i) {
            // Folded pitch points keep their times relative to m1's start: with m1 at 80 ms and a
            // point of m2 at 20 ms, the point lands at 100 ms.
            for (int p = 0; p < m2.points && m1.points < kDurationPoints - 1; ++p, ++m1.points) {
                m1.f0[m1.points] = m2.f0[p];
                m1.position[m1.points] = m1.duration + m2.position[p];
            }
            m1.duration += m2.duration;
            // After the loop, m2 is the sound whose mark was found.
            m2 = take_next();
        }
        return true;
    }
    return false;
}

void Duration::start_sentence() {
    if (debug_level > 4) log_printf("Durint reset\n");
    list.reset();
    m1 = list.get();
    // When the cursor is not on a real element, m1 becomes the end element and interpolate returns
    // at once.
    if (list.index() < 1) m1 = list.dflt;
    m2 = take_next();
    next_point = 0;
    // The pitch state starts at 140 Hz at position 0 and holds until m1's first point is taken as
    // a target.
    next_f0 = last_f0 = 140.0f;
    next_pos = last_pos = 0.0f;
    label_time = 0;
}

bool Duration::find_first_mark(Marklist& markers, long a, Markerinfo& first) const {
    for (;;) {
        const Markerinfo* mk = markers.take_next();
        if (!mk || end_marker(*mk)) return false;
        if (debug_level > 4) log_printf("%s read\n", mk->name.c_str());
        // Marks before a belong to earlier blocks and are passed over.
        if (mk->position < a) continue;
        if (sound_mark_matches(mk->name, m1.name)) {
            first = *mk;
            return true;
        }
    }
}

// The stretch is of the periods that take it, not of the marks' distance:
// a period that begins before the first mark keeps the sound before, and a
// long sound would lose it many times over.
float Duration::stretch_factor(Periodlist& periods, bool exhausted, long h, long m) const {
    const long covered = exhausted ? 0 : periods.length_before(h);
    const long span_of = covered > 0 ? covered : m;
    // With khz 16, a 100 ms sound over 1600 samples gives 1, and over 2000 samples 0.8; sounds of
    // 2 ms or less, or a span of 0, keep 1.
    return (span_of > 0 && m1.duration > 2) ? static_cast<float>(khz) * m1.duration / span_of : 1.0f;
}

float Duration::sound_gain(const Duration_unit& sound, const std::string& mark) {
    float g;
    // Marks starting with one of ptkbdg_? and intensities 1 to 9 keep unit gain. Intensities above
    // 10 count as decibels, 20 giving 10. The rest give 1 - |i+2|/20, so -6 gives 0.8 and 10 gives
    // 0.4. Only intensities from 20 up reach period_gain's ratio branch.
    if (one_of(at(mark, 0), "ptkbdg_?") || (sound.intensity >= 1 && sound.intensity <= 9))
        g = 1.0f;
    else if (sound.intensity > 10)
        g = std::pow(10.0f, sound.intensity / 20.0f);
    else
        g = 1.0f - std::fabs(sound.intensity + 2.0f) / 20.0f;
    if (at(mark, 0) == 'P') g = 0.0f;
    return g;
}

// The pitch target moves on to m1's next pitch point, or past its last to
// m2's first.
void Duration::next_pitch_target(bool& changed) {
    if (debug_level > 4) log_printf("CHANGE\n");
    last_f0 = next_f0;
    // last_pos takes the old target's position only after the first change within this sound;
    // before that it keeps the value end_sound left, counted from this sound's start.
    if (changed) last_pos = next_pos;
    changed = true;
    if (next_point < m1.points) {
        next_pos = static_cast<float>(m1.position[next_point]);
        next_f0 = m1.f0[next_point];
        ++next_point;
    } else if (m2.points > 0) {
        next_f0 = m2.f0[0];
        next_pos = static_cast<float>(m1.duration + m2.position[0]);
    } else {
        next_f0 = last_f0;
        next_pos = static_cast<float>(m1.duration);
    }
}

float Duration::period_f0(const Periodinfo& p, long d, float u, float t) const {
    float f0;
    // Linear interpolation in ms: last (0, 140), next (100, 180) and t = 50 give 160; equal
    // positions take the target directly.
    if (next_pos == last_pos)
        f0 = std::trunc(next_f0);
    else
        f0 = std::trunc(last_f0 + (t - last_pos) / (next_pos - last_pos) * (next_f0 - last_f0));
    // Results of 29 Hz or less fall back to the previous target's f0.
    if (f0 > 29.0f) return f0;
    if (debug_level > 4) {
        log_printf("F0 too low in DURINT: f0 %d lastactf0 %f actf0 %f p->start %ld m1.adress %ld durfac "
                   "%f sf %ld lastactf0pos %f actf0pos %f\n",
                   static_cast<int>(f0), last_f0, next_f0, static_cast<long>(p.position), d, u, static_cast<long>(khz),
                   last_pos, next_pos);
        log_printf("start-adress %f df/sf %f term1 %f af0p-laf0p %f\n", static_cast<double>(p.position - d),
                   u / static_cast<float>(khz), t - last_pos, next_pos - last_pos);
    }
    return std::trunc(last_f0);
}

void Duration::interpolate_sound(Periodlist& periods, bool& exhausted, long d, long h, float u, float g) {
    const long m = h - d;
    bool changed = false;
    for (Periodinfo* p = exhausted ? nullptr : periods.current(); p && p->type != kPeriodEnd && p->position < h;
         p = (exhausted = periods.advance() < 0) ? nullptr : periods.current()) {
        if (debug_level > 4)
            log_printf("%ld %d %f %f\n", static_cast<long>(p->position), p->f0, p->amplitude, p->duration_factor);
        // Until the first target change in this sound, the target sits at 0, so the first period
        // past the mark moves it on.
        if (!changed) next_pos = 0.0f;
        // t is the period's time within the sound in ms, stretched by u: u = 1.2, khz 16 and a
        // period 800 samples after the mark give t = 60.
        const float span = u * static_cast<float>(p->position - d);
        const float t = span / static_cast<float>(khz);
        if (debug_level > 4) {
            log_printf("actf0pos %f\n", next_pos);
            log_printf("leftside %f rightside %f\n", next_pos * static_cast<float>(khz), span);
        }
        // At most one pitch point is passed per period.
        if (next_pos * khz < span) next_pitch_target(changed);
        p->f0 = f0_value(period_f0(*p, d, u, t));
        p->duration_factor = u;
        period_gain(*p, g, d, m);
    }
}

void Duration::end_sound(FILE* labels) {
    // Shifts the last target so that its position counts from the next sound's start.
    last_pos -= static_cast<float>(m1.duration);
    // When m1's points were not all reached, the contour carries on from the f0 of its last point.
    if (next_point < m1.points) next_f0 = m1.f0[m1.points - 1];
    if (labels) {
        // Each label gives the sound's start in samples (ms times khz) and its name.
        std::fprintf(labels, "%8ld %s\n", label_time * khz, m1.name.c_str());
        label_time += m1.duration;
    }
    m1 = m2;
    m2 = take_next();
}

int Duration::interpolate(Periodlist& periods, Marklist& markers, long a, long b, FILE* labels) {
    // Both cursors restart on every call; with a other than 0, m1, m2 and the pitch state carry
    // over from the last call.
    periods.reset();
    markers.reset();
    if (a == 0) start_sentence();
    if (m2.end || m1.end) return 1;
    if (debug_level > 4) log_printf("looking for %s before %s\n", m1.name.c_str(), m2.name.c_str());

    Markerinfo first;
    if (!find_first_mark(markers, a, first)) {
        log_printf("Error: sound %s not found in dd m1\n", m1.name.c_str());
        return 0;
    }
    long d = first.position;
    if (debug_level > 4) log_printf("first mark found %s %ld\n", first.name.c_str(), d);
    bool exhausted = false;
    // Periods before m1's mark are passed over unchanged.
    while (!exhausted && periods.current() && periods.current()->type != kPeriodEnd &&
           periods.current()->position < d)
        exhausted = periods.advance() < 0;

    for (;;) {
        Markerinfo second;
        // The marker index before the search lets resynchronise reread from here.
        const int from = markers.index();
        // When neither m2's mark nor a later sound's is found, the call ends with 1 and the
        // remaining periods unchanged.
        if (!find_mark(markers, m2.name, second) && !resynchronise(markers, from, second)) return 1;
        const long h = second.position;
        if (debug_level > 4) log_printf("second mark found %s %ld\n", second.name.c_str(), h);
        const float u = stretch_factor(periods, exhausted, h, h - d);
        // Each sound starts from its own first pitch point.
        next_point = 0;
        interpolate_sound(periods, exhausted, d, h, u, sound_gain(m1, first.name));
        d = h;
        first = second;
        end_sound(labels);
        // The block ends once a sound's end mark passes b, or when no sound follows.
        if (d > b) return 1;
        if (m2.end) return 1;
    }
}
