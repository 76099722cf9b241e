#include "concat.h"

#include "diag.h"
#include "inventory.h"
#include "sentence_lists.h"
#include "synthstate.h"
#include "unit_list.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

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
    static const std::string_view names[] = {"MARK1", "MARK2", "START", "VOICED", "UNVOICED", "PLOSIVE", "PAUSE"};
    for (std::string_view n : names)
        if (name == n) return true;
    return false;
}

std::string kept_name(const std::string& name) {
    if (name.size() >= 3 && name[0] == '_' && name[2] == '2') return name.substr(0, 2);
    if (name.compare(0, 2, "s2") == 0) return "s";
    return name;
}

// A unit's periods and markers as concatenation reads them. The periods'
// positions rise strictly (the pitch-mark reading merges and drops the
// rest), so the nearest one is found by halving, whatever a list's cursor
// would have said.
struct Unitview {
    const std::string& name;
    char kind;
    const std::vector<Periodinfo>& periods;
    const std::vector<Markerinfo>& markers;

    // Index of the period nearest to `position`, the earlier on equal
    // distance; -1 for a negative position or no periods.
    int nearest(int position) const {
        if (position < 0 || periods.empty()) return -1;
        const auto a = std::lower_bound(periods.begin(), periods.end(), position,
                                        [](const Periodinfo& p, int v) { return p.position < v; });
        if (a == periods.end()) return static_cast<int>(periods.size()) - 1;
        if (a == periods.begin()) return 0;
        const auto b = a - 1;
        const int64_t before = static_cast<int64_t>(position) - b->position;
        const int64_t after = static_cast<int64_t>(a->position) - position;
        return static_cast<int>((before > after ? a : b) - periods.begin());
    }
    Periodinfo find(int position) const {
        const int i = nearest(position);
        return i < 0 ? Periodinfo::end() : periods[static_cast<size_t>(i)];
    }
    Periodinfo neighbour(int position, int k) const {
        const int i = nearest(position);
        if (i < 0) return Periodinfo::end();
        const long want = static_cast<long>(i) + k;
        if (want < 0 || want >= static_cast<long>(periods.size())) return Periodinfo::end();
        return periods[static_cast<size_t>(want)];
    }
    // The position of the last period before the first closing one; -1 for none.
    int last_period() const {
        int last = -1;
        for (const Periodinfo& p : periods) {
            if (p.type == kPeriodEnd) break;
            last = p.position;
        }
        return last;
    }
    // Markers up to the first at position -1 count, as in a marker list.
    size_t marker_count() const {
        size_t n = 0;
        while (n < markers.size() && markers[n].position != -1) ++n;
        return n;
    }
    bool has_marker(const std::string& m) const {
        for (size_t i = 0, n = marker_count(); i < n; ++i)
            if (markers[i].name == m) return true;
        return false;
    }
    // Index of the first marker named `m`, -1 with the marker list's report.
    long marker_index(const std::string& m) const {
        for (size_t i = 0, n = marker_count(); i < n; ++i)
            if (markers[i].name == m) return static_cast<long>(i);
        if (!m.empty() && m[0] != '&') {
            log_printf("%s ", m.c_str());
            syndata_error("Marklist_get_marker_adress", "key not found", kErrorNotFound);
        }
        return -1;
    }
    int marker_adress(const std::string& m) const {
        const long i = marker_index(m);
        return i < 0 ? -1 : markers[static_cast<size_t>(i)].position;
    }
    int next_marker_adress(const std::string& m) const {
        const long i = marker_index(m);
        if (i < 0 || static_cast<size_t>(i) + 1 >= markers.size()) return -1;
        return markers[static_cast<size_t>(i) + 1].position;
    }
};

// Where a join inside the sound whose mark is at c lies: halfway to the
// mark b after it (the unit's end for its last sound), and for a closure at
// that mark, the burst's.
int join_inside(const std::string& name, int c, int b) {
    if (b <= c) return c;
    return name[0] == '_' ? b : c + (b - c) / 2;
}

int resolve(int offset_ms, const std::string& border, const Unitview& unit, int khz, float diphone_offset,
            bool inside = false) {
    if (border.size() > 1 && border[0] == '!' && (std::isdigit(static_cast<unsigned char>(border[1])) ||
                                                   border[1] == '-')) {
        const int target = std::atoi(border.c_str() + 1) * khz;
        const int result = unit.find(target).position;
        if (debug_level > 1)
            log_printf("%s %c %s retval: %ld\n", unit.name.c_str(), unit.kind, border.c_str(),
                       static_cast<long>(result));
        return result;
    }
    // "-" is the unit's end: its closing pitch mark, unless a marker of that name says otherwise.
    if (border == "-" && !unit.has_marker(border)) return unit.last_period();
    int c = unit.marker_adress(border);
    if (!border.empty() && border[0] == '&' && (diphone_offset != 0.0f || c == -1)) {
        const std::string name = border.substr(1);
        const int a = unit.marker_adress(name);
        int b = unit.next_marker_adress(name);
        // The middle of the unit's last sound lies before the unit's end,
        // not before the sound's own mark.
        if (a >= 0 && b < 0) b = unit.last_period();
        const float f = diphone_offset != 0.0f ? diphone_offset : 0.4f;
        c = a + static_cast<int>(f * static_cast<float>(b - a));
    }
    if (c < 0) return -1;
    if (inside) {
        // The join stays before the next sound's mark, which would
        // otherwise be copied with the unit before the join.
        const int after = unit.next_marker_adress(border);
        const int next = after >= 0 ? after : unit.last_period() + 1;
        const int at = unit.find(join_inside(border, c, after >= 0 ? after : unit.last_period()) + offset_ms * khz).position;
        if (at < next || at <= c) return at;
        const Periodinfo before = unit.neighbour(at, -1);
        return before.position >= c ? before.position : c;
    }
    return unit.find(c + offset_ms * khz).position;
}

// Joins inside a consonant. The units were recorded next to a silent
// carrier, so a consonant at a unit's start begins from silence (a closure
// without the voicing that runs into it, a fricative or nasal without its
// transition): a join at the consonant's start took all of it from the unit
// after the join, silent beginning included. Two units that meet at the
// same consonant therefore meet in its middle, as the source's own diphones
// do: the first half comes from the unit that has the sound before it, the
// second from the unit that has the sound after it. A closure is taken
// whole from the unit before, up to the burst: the source voices it from
// the sound before up to there, and its unit after a silent carrier is
// silent nearly to the burst.
bool consonant_border(const std::string& border) {
    return !border.empty() && std::strchr("_bdgptkfvszSZCxjhmnNlR", border[0]) != nullptr;
}

// The sound a border names, without the "2" of a unit's second sound of that name.
std::string border_sound(const std::string& border) {
    if (border.size() > 1 && border.back() == '2') return border.substr(0, border.size() - 1);
    return border;
}

// Whether the unit just taken and the one after it meet inside a consonant.
bool joins_inside(const Unitspec& unit_spec, Unitlist& units) {
    if (!consonant_border(unit_spec.right_border)) return false;
    const Unitinfo* next = units.current();
    if (!next || next->first_sound < 0 || next->kind == 'P' || next->name == "DELETE") return false;
    return consonant_border(next->left_border) && border_sound(next->left_border) == border_sound(unit_spec.right_border);
}

}  // namespace

int resolve_border(int offset_ms, const std::string& border, Unitdata& unit, int khz, float diphone_offset) {
    if (!unit.periods || !unit.markers) return -1;
    const std::vector<Periodinfo> periods = unit.periods->elements();
    const std::vector<Markerinfo> markers = unit.markers->elements();
    return resolve(offset_ms, border, Unitview{unit.name, unit.kind, periods, markers}, khz, diphone_offset);
}

namespace {

// Where concatenation writes: the output lists and the output position.
struct Output {
    Periodlist& periods;
    Marklist& markers;
    int& position;
};

// A pause is one period held whole in memory: very long ones are cut.
void append_pause(const Unitspec& unit_spec, int khz, Output& out) {
    const double wanted = static_cast<double>(unit_spec.duration) * khz;
    const int limit = kMaxPauseSeconds * 1000 * khz;
    int n = wanted > 0 ? static_cast<int>(std::min<double>(wanted, limit)) : 0;
    if (wanted > limit) log_printf("Pause of %.0f ms cut to %d s\n", unit_spec.duration, kMaxPauseSeconds);
    out.markers.add(make_marker("PAU ", out.position, n));
    Periodinfo pause;
    pause.position = out.position;
    pause.length = n;
    pause.f0 = 1;
    pause.amplitude = 0.0f;
    pause.duration_factor = 1.0f;
    pause.type = kPeriodUnvoiced;
    out.periods.add(pause);
    out.position += n;
    out.markers.add(make_marker("---", out.position, 0));
}

// The unit's left and right border; false, reported, when either cannot be
// resolved or they do not lie inside the unit's signal.
bool unit_borders(const Unitspec& unit_spec, const Unitview& up, int signal_length, int khz, float diphone_offset,
                  bool left_inside, bool right_inside, int& lb, int& rb) {
    lb = up.find(resolve(unit_spec.left_offset, unit_spec.left_border, up, khz, diphone_offset, left_inside)).position;
    rb = up.find(resolve(unit_spec.right_offset, unit_spec.right_border, up, khz, diphone_offset, right_inside)).position;
    if (lb < 0 || rb < 0) {
        log_printf("Unit %s %c Grenzen %s oder %s nicht gefunden\n", unit_spec.name.c_str(), unit_spec.kind,
                   unit_spec.left_border.c_str(), unit_spec.right_border.c_str());
        concat_error("unit border not found", 3);
        return false;
    }
    // Pitch marks of a damaged inventory may lie outside the unit's signal.
    if (rb > signal_length || lb > rb) {
        log_printf("Unit %s %c: borders %d and %d outside its %d samples\n", unit_spec.name.c_str(), unit_spec.kind, lb, rb,
                   signal_length);
        concat_error("unit border not found", 3);
        return false;
    }
    if (debug_level > 1) log_printf("lb %ld rb %ld\n", static_cast<long>(lb), static_cast<long>(rb));
    return true;
}

// Opening of a smoothed join: synthetic periods made from the start of this
// unit, which unit fetch cross-fades with the cut-off tail. Returns their
// number; m is their length. Inside a consonant they are of the kind of the
// period they are made from: an unvoiced one keeps its own length instead
// of taking the pitch's.
int open_smoothed_join(Synthstate& st, const Unitview& up, int khz, bool inside, int& lb, int& m, Output& out) {
    int opened = 0;
    m = 0;
    if (st.smoothing_length <= 0) return 0;
    const Periodinfo p = up.find(lb);
    m = p.length;
    if (st.smoothing_count >= 2) m = up.neighbour(lb, 1).length;
    m = std::min(m, st.smoothing_length);
    if (m > 0 && p.type != kPeriodEnd) {
        lb = lb + p.length - m;
        const Periodinfo first = up.periods.empty() ? Periodinfo::end() : up.periods.front();
        for (int i = 0; i < st.smoothing_count; ++i) {
            Periodinfo s;
            s.position = out.position;
            s.length = m;
            s.f0 = static_cast<int16_t>(std::min(32767, 1000 * khz / m));
            s.amplitude = first.amplitude;
            s.duration_factor = 1.0f;
            s.type = inside ? p.type : kPeriodVoiced;
            s.psola = 1;
            s.smoothing = 1;
            out.periods.add(s);
            out.position += m;
            ++opened;
        }
    }
    st.smoothing_length = 0;
    st.smoothing_count = 0;
    return opened;
}

// Cut for a smoothed join: the last period is left to the next unit.
void cut_for_smoothed_join(Synthstate& st, const Unitview& up, int c, int& rb) {
    if (c == 0) return;
    const int cut = up.neighbour(rb, -1).length;
    st.smoothing_length = cut;
    st.smoothing_count = c;
    if (c >= 2) st.smoothing_length = up.neighbour(rb, -2).length;
    rb -= cut;
    if (debug_level > 1) log_printf("smmothlength %d\n", st.smoothing_length);
}

// From the period nearest to the left border on, up to the first closing
// one (none when a closing one comes before it); returns the samples copied.
int copy_periods(const Unitview& up, int lb, int rb, int signal_length, bool fade_in, bool fade_out, int khz,
                 Output& out) {
    int copied = 0;
    const int start = up.nearest(lb);
    size_t from = up.periods.size();
    for (size_t i = 0; i < up.periods.size() && up.periods[i].type != kPeriodEnd; ++i)
        if (static_cast<int>(i) == start) {
            from = i;
            break;
        }
    for (size_t i = from; i < up.periods.size(); ++i) {
        const Periodinfo& p = up.periods[i];
        if (p.type == kPeriodEnd) break;
        if (p.position >= rb || p.position + p.length > signal_length) break;
        if (p.length < kMinPeriodLength) continue;
        Periodinfo o = p;
        o.position = out.position;
        o.f0 = static_cast<int16_t>(p.f0 > 0 ? std::min(32767, 1000 * khz / p.f0) : 0);
        o.psola = 1;
        if (p.position == lb && fade_in) o.psola = 0;
        if (p.position + p.length == rb && fade_out) o.psola = 0;
        o.smoothing = 0;
        o.duration_factor = 1.0f;
        out.periods.add(o);
        out.position += p.length;
        copied += p.length;
    }
    return copied;
}

// The unit's own markers up to the right border, placed relative to where
// its copy began and never before it.
void copy_markers(const Unitview& up, int lb, int rb, int copy_start, Marklist& markers) {
    for (size_t i = 0, n = up.marker_count(); i < n; ++i) {
        const Markerinfo& mk = up.markers[i];
        if (mk.position < 0 || mk.position > rb || excluded_marker(mk.name)) continue;
        markers.add(make_marker(kept_name(mk.name), std::max(copy_start, copy_start + (mk.position - lb)), 0));
    }
}

// One inventory unit between its resolved borders, framed by its protocol markers.
void append_unit(Synthstate& st, const Unitspec& unit_spec, const Unitview& up, int signal_length, int khz, int lb,
                 int rb, bool left_inside, bool right_inside, Output& out) {
    int m = 0;
    const int opened = open_smoothed_join(st, up, khz, left_inside, lb, m, out);
    // A join inside a sound is cross-faded as one in a half sound is, and
    // the sound goes on through it without a fade.
    const int c = right_inside ? std::max(1, unit_spec.smoothing_count) : unit_spec.smoothing_count;
    cut_for_smoothed_join(st, up, c, rb);

    const bool fade_in = !left_inside && (unit_spec.left_level == -1.0f || unit_spec.left_level < -10.0f);
    const bool fade_out = !right_inside && (unit_spec.right_level == -1.0f || unit_spec.right_level < -10.0f);
    if (debug_level > 1) log_printf("rpegel %f lpegel %f\n", unit_spec.right_level, unit_spec.left_level);

    out.markers.add(make_marker(std::string(kind_prefix(unit_spec.kind)) + unit_spec.name, out.position, 0));
    out.markers.add(make_marker("ACC ", out.position, unit_spec.accent));
    int v = lb == 0 ? 1 : lb;
    out.markers.add(make_marker("LB ", out.position, fade_in ? -v : v));
    if (lb == 1) lb = 0;
    if (opened > 0) lb += m;

    const int copy_start = out.position;
    const int copied = copy_periods(up, lb, rb, signal_length, fade_in, fade_out, khz, out);
    copy_markers(up, lb, rb, copy_start, out.markers);

    const int r = lb + copied;
    out.markers.add(make_marker("RB ", out.position, fade_out ? -r : r));
    if (c >= 1) {
        out.markers.add(make_marker("SMO ", out.position, c));
        out.markers.add(make_marker("SML ", out.position, st.smoothing_length));
    }
    out.markers.add(make_marker("---", out.position, 0));
    if (debug_level > 1) {
        if (copied < 20 * khz)
            log_printf("%s %c: %ld samples\n", unit_spec.name.c_str(), unit_spec.kind, static_cast<long>(copied));
        log_printf("%s %c with %ld samples processed\n", unit_spec.name.c_str(), unit_spec.kind, static_cast<long>(copied));
    }
}

}  // namespace

int concat_next_unit(Synthstate& st, Inventory& inventory, Unitlist& units, Soundlist& sounds,
                     Periodlist& periods, Marklist& markers, int& position, float diphone_offset) {
    Output out{periods, markers, position};
    for (;;) {
        const Unitspec unit_spec = units.next_unit(sounds);
        if (unit_spec.kind == 'x') return 0;
        if (unit_spec.name == "DELETE") continue;
        if (debug_level > 1) log_printf("%s ", unit_spec.name.c_str());
        const int khz = inventory.get_samplerate();

        if (unit_spec.kind == 'P') {
            st.consonant_join.clear();
            append_pause(unit_spec, khz, out);
            return 1;
        }
        // The unit before ended inside this unit's first consonant.
        const bool left_inside = !st.consonant_join.empty() && consonant_border(unit_spec.left_border) &&
                                 border_sound(unit_spec.left_border) == st.consonant_join;
        st.consonant_join.clear();
        // Unit fetch knows a unit only by its kind marker.
        if (!*kind_prefix(unit_spec.kind)) {
            log_printf("Unit %s of unknown kind %c passed over\n", unit_spec.name.c_str(), unit_spec.kind);
            continue;
        }
        Unitindexentry entry;
        const Unitlists* lists = inventory.get_unit_lists(unit_spec.name.c_str(), unit_spec.kind, entry);
        if (!entry.found() || !lists) {
            log_printf("Unit %s %c nicht gefunden\n", unit_spec.name.c_str(), unit_spec.kind);
            concat_error("unit not found", 3);
            continue;
        }
        const Unitview up{entry.name, entry.kind, lists->periods, lists->markers};
        if (debug_level > 1) log_printf("Unit fetched\n");
        if (debug_level > 3)
            log_printf("CONC: Unit %s %c %s %s\n", unit_spec.name.c_str(), unit_spec.kind, unit_spec.left_border.c_str(),
                       unit_spec.right_border.c_str());
        const bool right_inside = joins_inside(unit_spec, units);
        int lb = 0, rb = 0;
        if (!unit_borders(unit_spec, up, entry.signal_length, khz, diphone_offset, left_inside, right_inside, lb, rb))
            continue;
        append_unit(st, unit_spec, up, entry.signal_length, khz, lb, rb, left_inside, right_inside, out);
        if (right_inside) st.consonant_join = border_sound(unit_spec.right_border);
        return 1;
    }
}
