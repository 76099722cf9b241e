#include "concat.h"

#include "diag.h"
#include "inventory.h"
#include "sentence_lists.h"
#include "synthstate.h"
#include "unit_list.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

struct Kindname {
    char kind;
    const char* prefix;
};

// One table for both directions of the kind marker.
constexpr Kindname kKinds[] = {{'a', "AHS "}, {'e', "EHS "}, {'r', "EHR "}, {'s', "SFX "}, {'v', "VVD "},
                               {'l', "SLK "}, {'p', "VS  "}, {'k', "KKD "}, {'n', "NSL "}, {'d', "DIV "}};

}  // namespace

void concat_error(const char* message, int level) {
    log_printf("Error during concat : %s\n", message);
    log_flush();
    if (level == 0 || level == 1) fatal_exit(1);
}

Markerinfo make_marker(const std::string& text, int position, int number) {
    Markerinfo m;
    m.position = position;
    m.name = number != 0 ? text + std::to_string(number) : text;
    if (m.name.size() > kMarkerNameMax) m.name.resize(kMarkerNameMax);
    return m;
}

const char* kind_prefix(char kind) {
    for (const Kindname& k : kKinds)
        if (k.kind == kind && kind != 'd') return k.prefix;
    return "";
}

char marker_kind(const std::string& name) {
    if (name.size() < 3) return 0;
    for (const Kindname& k : kKinds)
        if (name.compare(0, 3, k.prefix, 3) == 0) return k.kind;
    return 0;
}

namespace {

constexpr int kMaxPauseSeconds = 60;

bool excluded_marker(const std::string& name) {
    static const char* const names[] = {"MARK1", "MARK2", "START", "VOICED", "UNVOICED", "PLOSIVE", "PAUSE"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

std::string kept_name(const std::string& name) {
    if (name.size() >= 3 && name[0] == '_' && name[2] == '2') return name.substr(0, 2);
    if (name.compare(0, 2, "s2") == 0) return "s";
    return name;
}

int nearest_position(Periodlist& periods, int target) { return periods.find(target).position; }

bool has_marker(Marklist& markers, const std::string& name) {
    markers.reset();
    for (;;) {
        const Markerinfo m = markers.get_next();
        if (m.position == -1) return false;
        if (m.name == name) return true;
    }
}

int last_period(Periodlist& periods) {
    periods.reset();
    int last = -1;
    for (;;) {
        const Periodinfo p = periods.get_next();
        if (p.type == kPeriodEnd) return last;
        last = p.position;
    }
}

// The unit's periods from the one starting at `from` on, in order.
std::vector<Periodinfo> periods_from(Periodlist& periods, int from) {
    std::vector<Periodinfo> out;
    periods.reset();
    bool started = false;
    for (;;) {
        Periodinfo p = periods.get_next();
        if (p.type == kPeriodEnd) break;
        if (!started && p.position == from) started = true;
        if (started) out.push_back(p);
    }
    return out;
}

}  // namespace

int resolve_border(int offset_ms, const std::string& border, Unitdata& unit, int khz, float diphone_offset) {
    if (!unit.periods || !unit.markers) return -1;
    if (border.size() > 1 && border[0] == '!' && (std::isdigit(static_cast<unsigned char>(border[1])) ||
                                                   border[1] == '-')) {
        const int target = std::atoi(border.c_str() + 1) * khz;
        const int result = nearest_position(*unit.periods, target);
        if (debug_level > 1)
            log_printf("%s %c %s retval: %ld\n", unit.name.c_str(), unit.kind, border.c_str(),
                       static_cast<long>(result));
        return result;
    }
    // "-" is the unit's end: its closing pitch mark, unless a marker of that name says otherwise.
    if (border == "-" && !has_marker(*unit.markers, border)) return last_period(*unit.periods);
    int c = unit.markers->get_marker_adress(border.c_str());
    if (!border.empty() && border[0] == '&' && (diphone_offset != 0.0f || c == -1)) {
        const std::string name = border.substr(1);
        const int a = unit.markers->get_marker_adress(name.c_str());
        int b = unit.markers->get_next_marker_adress(name.c_str());
        // The middle of the unit's last sound lies before the unit's end,
        // not before the sound's own mark.
        if (a >= 0 && b < 0) b = last_period(*unit.periods);
        const float f = diphone_offset != 0.0f ? diphone_offset : 0.4f;
        c = a + static_cast<int>(f * static_cast<float>(b - a));
    }
    if (c < 0) return -1;
    return nearest_position(*unit.periods, c + offset_ms * khz);
}

int concat_next_unit(Synthstate& st, Inventory& inventory, Unitlist& units, Soundlist& sounds,
                     Periodlist& periods, Marklist& markers, int& position, float diphone_offset) {
    for (;;) {
        const Unitspec unit_spec = units.next_unit(sounds);
        if (unit_spec.kind == 'x') return 0;
        if (unit_spec.name == "DELETE") continue;
        if (debug_level > 1) log_printf("%s ", unit_spec.name.c_str());
        const int khz = inventory.get_samplerate();

        if (unit_spec.kind == 'P') {
            // A pause is one period held whole in memory: very long ones are cut.
            const double wanted = static_cast<double>(unit_spec.duration) * khz;
            const int limit = kMaxPauseSeconds * 1000 * khz;
            int n = wanted > 0 ? static_cast<int>(std::min<double>(wanted, limit)) : 0;
            if (wanted > limit) log_printf("Pause of %.0f ms cut to %d s\n", unit_spec.duration, kMaxPauseSeconds);
            markers.add(make_marker("PAU ", position, n));
            Periodinfo pause;
            pause.position = position;
            pause.length = n;
            pause.f0 = 1;
            pause.amplitude = 0.0f;
            pause.duration_factor = 1.0f;
            pause.type = kPeriodUnvoiced;
            periods.add(pause);
            position += n;
            markers.add(make_marker("---", position, 0));
            return 1;
        }

        // Unit fetch knows a unit only by its kind marker.
        if (!*kind_prefix(unit_spec.kind)) {
            log_printf("Unit %s of unknown kind %c passed over\n", unit_spec.name.c_str(), unit_spec.kind);
            continue;
        }
        Unitdata unit = inventory.get_unit_info(unit_spec.name.c_str(), unit_spec.kind);
        if (!unit.found() || !unit.periods || !unit.markers) {
            log_printf("Unit %s %c nicht gefunden\n", unit_spec.name.c_str(), unit_spec.kind);
            concat_error("unit not found", 3);
            continue;
        }
        if (debug_level > 1) log_printf("Unit fetched\n");
        if (debug_level > 3)
            log_printf("CONC: Unit %s %c %s %s\n", unit_spec.name.c_str(), unit_spec.kind, unit_spec.left_border.c_str(),
                       unit_spec.right_border.c_str());

        Periodlist& up = *unit.periods;
        int lb = nearest_position(up, resolve_border(unit_spec.left_offset, unit_spec.left_border, unit, khz, diphone_offset));
        int rb = nearest_position(up, resolve_border(unit_spec.right_offset, unit_spec.right_border, unit, khz, diphone_offset));
        if (lb < 0 || rb < 0) {
            log_printf("Unit %s %c Grenzen %s oder %s nicht gefunden\n", unit_spec.name.c_str(), unit_spec.kind,
                       unit_spec.left_border.c_str(), unit_spec.right_border.c_str());
            concat_error("unit border not found", 3);
            continue;
        }
        // Pitch marks of a damaged inventory may lie outside the unit's signal.
        const int signal_length = inventory.index().get(unit_spec.name.c_str(), unit_spec.kind).signal_length;
        if (rb > signal_length || lb > rb) {
            log_printf("Unit %s %c: borders %d and %d outside its %d samples\n", unit_spec.name.c_str(), unit_spec.kind, lb, rb,
                       signal_length);
            concat_error("unit border not found", 3);
            continue;
        }
        if (debug_level > 1) log_printf("lb %ld rb %ld\n", static_cast<long>(lb), static_cast<long>(rb));

        // Opening of a smoothed join: synthetic periods made from the start
        // of this unit, which unit fetch cross-fades with the cut-off tail.
        int opened = 0, m = 0;
        if (st.smoothing_length > 0) {
            const Periodinfo p = up.find(lb);
            m = p.length;
            if (st.smoothing_count >= 2) m = up.neighbour(lb, 1).length;
            m = std::min(m, st.smoothing_length);
            if (m > 0 && p.type != kPeriodEnd) {
                lb = lb + p.length - m;
                const Periodinfo first = up.get(1);
                for (int i = 0; i < st.smoothing_count; ++i) {
                    Periodinfo s;
                    s.position = position;
                    s.length = m;
                    s.f0 = static_cast<int16_t>(std::min(32767, 1000 * khz / m));
                    s.amplitude = first.amplitude;
                    s.duration_factor = 1.0f;
                    s.type = kPeriodVoiced;
                    s.psola = 1;
                    s.smoothing = 1;
                    periods.add(s);
                    position += m;
                    ++opened;
                }
            }
            st.smoothing_length = 0;
            st.smoothing_count = 0;
        }

        // Cut for a smoothed join: the last period is left to the next unit.
        const int c = unit_spec.smoothing_count;
        if (c != 0) {
            const int cut = up.neighbour(rb, -1).length;
            st.smoothing_length = cut;
            st.smoothing_count = c;
            if (c >= 2) st.smoothing_length = up.neighbour(rb, -2).length;
            rb -= cut;
            if (debug_level > 1) log_printf("smmothlength %d\n", st.smoothing_length);
        }

        const bool fade_in = unit_spec.left_level == -1.0f || unit_spec.left_level < -10.0f;
        const bool fade_out = unit_spec.right_level == -1.0f || unit_spec.right_level < -10.0f;
        if (debug_level > 1) log_printf("rpegel %f lpegel %f\n", unit_spec.right_level, unit_spec.left_level);

        markers.add(make_marker(std::string(kind_prefix(unit_spec.kind)) + unit_spec.name, position, 0));
        markers.add(make_marker("ACC ", position, unit_spec.accent));
        int v = lb == 0 ? 1 : lb;
        markers.add(make_marker("LB ", position, fade_in ? -v : v));
        if (lb == 1) lb = 0;
        if (opened > 0) lb += m;

        const int copy_start = position;
        int copied = 0;
        const int start = up.find(lb).position;
        for (const Periodinfo& p : periods_from(up, start)) {
            if (p.position >= rb || p.position + p.length > signal_length) break;
            if (p.length < kMinPeriodLength) continue;
            Periodinfo o = p;
            o.position = position;
            o.f0 = static_cast<int16_t>(p.f0 > 0 ? std::min(32767, 1000 * khz / p.f0) : 0);
            o.psola = 1;
            if (p.position == lb && fade_in) o.psola = 0;
            if (p.position + p.length == rb && fade_out) o.psola = 0;
            o.smoothing = 0;
            o.duration_factor = 1.0f;
            periods.add(o);
            position += p.length;
            copied += p.length;
        }

        Marklist& um = *unit.markers;
        um.reset();
        for (;;) {
            Markerinfo mk = um.get_next();
            if (mk.position == -1) break;
            if (mk.position < 0 || mk.position > rb || excluded_marker(mk.name)) continue;
            markers.add(make_marker(kept_name(mk.name), std::max(copy_start, copy_start + (mk.position - lb)), 0));
        }

        const int r = lb + copied;
        markers.add(make_marker("RB ", position, fade_out ? -r : r));
        if (c >= 1) {
            markers.add(make_marker("SMO ", position, c));
            markers.add(make_marker("SML ", position, st.smoothing_length));
        }
        markers.add(make_marker("---", position, 0));
        if (debug_level > 1) {
            if (copied < 20 * khz)
                log_printf("%s %c: %ld samples\n", unit_spec.name.c_str(), unit_spec.kind, static_cast<long>(copied));
            log_printf("%s %c with %ld samples processed\n", unit_spec.name.c_str(), unit_spec.kind, static_cast<long>(copied));
        }
        return 1;
    }
}
