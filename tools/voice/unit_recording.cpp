#include "unit_recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "letters.h"
#include "phonemes.h"
#include "pho_writer.h"

namespace {

const int kLeadMs = 120;
const int kTailMs = 120;
const int kClosureMs = 60;
const int kContextMs = 100;
const int kBurstReachMs = 5;  // how far into the next sound a burst may lie
// The shortest release a plosive keeps: a few unvoiced periods, which the
// synthesis can stretch to the plosive's duration by repeating them.
const int kReleaseMs = 8;

bool is_plosive(const std::string& symbol) { return is_plosive_start(symbol[0]); }

bool is_vowel(const std::string& symbol) {
    return !symbol.empty() && std::strchr("aeiouy29EIOUY@=<", symbol[0]) && symbol != "=6";
}

// Durations near those of careful German speech, long enough that the middle
// of every sound is steady (units are joined in the middle of a sound). A
// plosive's release, where no unit is joined, is kept near its length in
// running speech: mbrola stretches it to what is asked, and the synthesis
// then has to squeeze the burst and aspiration back.
int sound_ms(const std::string& symbol) {
    if (is_plosive(symbol)) return 35;
    if (symbol == "?") return 40;
    if (symbol[0] == '@') return 100;
    if (is_vowel(symbol)) {
        const bool is_long = symbol.size() > 1 && symbol[0] != '=' && symbol[0] != '<';
        return is_long ? 200 : 140;
    }
    if (symbol[0] == '=') return 120;
    if (std::strchr("fvzsSZCxjh", symbol[0])) return 110;
    return 90;
}

// The burst of a plosive: the sharpest rise of the energy of the signal's
// steps, which stresses the burst's broad band over the low murmur of a
// voiced closure, past the first quarter of the plosive's stretch and a
// little into the next sound, where mbrola may put it. Steps more than
// 40 dB below the loudest of the stretch count as silence, so that the
// first noise in a silent closure is no burst.
long find_burst(const std::vector<int16_t>& s, int khz, long from, long to) {
    const long window = 2 * khz, before = 8 * khz, hop = khz / 2 > 0 ? khz / 2 : 1;
    const long first = from + (to - from) / 4;
    const long last = std::min(static_cast<long>(s.size()) - window, to + kBurstReachMs * khz);
    if (last <= first) return from + (to - from) * 2 / 3;
    auto steps = [&](long at, long length) {
        double e = 0;
        for (long i = std::max(1L, at); i < at + length && i < static_cast<long>(s.size()); ++i) {
            const double d = static_cast<double>(s[i]) - s[i - 1];
            e += d * d;
        }
        return e / static_cast<double>(length);
    };
    double loudest = 0;
    for (long p = first; p <= last; p += hop) loudest = std::max(loudest, steps(p, window));
    const double floor = loudest * 1e-4 + 1.0;
    long best = from + (to - from) * 2 / 3;
    double best_rise = 0;
    for (long p = first; p <= last; p += hop) {
        const double rise = (steps(p, window) + floor) / (steps(p - before, before) + floor);
        if (rise > best_rise) {
            best_rise = rise;
            best = p;
        }
    }
    return best;
}

bool is_continuant(const std::string& symbol) { return std::strchr("fvzsSZCxjhmnNlRr", symbol[0]) != nullptr; }

// The mean power of the 5 ms from `at` (silence past the end).
double frame_power(const std::vector<int16_t>& s, int khz, long at) {
    const long frame = 5 * khz;
    const long end = std::min(at + frame, static_cast<long>(s.size()));
    double e = 0;
    for (long i = std::max(0L, at); i < end; ++i) e += static_cast<double>(s[i]) * s[i];
    return e / static_cast<double>(frame);
}

// The loudest 5 ms frame in the middle 40 % of the stretch from `from` to `to`.
double middle_power(const std::vector<int16_t>& s, int khz, long from, long to) {
    double middle = 0;
    for (long p = from + (to - from) * 3 / 10; p + 5 * khz <= from + (to - from) * 7 / 10; p += khz)
        middle = std::max(middle, frame_power(s, khz, p));
    return middle;
}

// Where a sound that mbrola starts from silence has risen to a quarter of
// the power of its middle (5 ms frames), within its first 40 %: running
// speech reaches such a sound from the sound before it, not through the
// rise of the diphone from silence.
long onset_after_silence(const std::vector<int16_t>& s, int khz, long from, long to) {
    const double middle = middle_power(s, khz, from, to);
    long onset = from;
    while (onset < from + (to - from) * 4 / 10 && frame_power(s, khz, onset) < middle / 4) onset += khz;
    return onset;
}

// Where a vowel's voicing has died away after its nominal end `from`: the
// first 5 ms frame, at most `reach` samples on, whose power is 15 dB below
// the vowel's middle (the vowel starting at `vowel`).
long voicing_offset(const std::vector<int16_t>& s, int khz, long vowel, long from, long reach) {
    const double middle = middle_power(s, khz, vowel, from);
    long at = from;
    while (at < from + reach && frame_power(s, khz, at) > middle * 0.0316) at += khz;
    return at;
}

bool is_voiceless_fricative(const std::string& symbol) { return std::strchr("fsSxCh", symbol[0]) != nullptr; }

}  // namespace

std::vector<UnitSound> unit_sounds(const std::string& name, char kind) {
    std::vector<UnitSound> sounds;
    const char* p = name.c_str();
    while (*p) {
        const char* start = p;
        if (scan_phoneme(p) < 0) return {};
        const std::string symbol(start, p);
        auto add = [&](const std::string& s) {
            UnitSound u;
            u.symbol = s;
            u.ms = s[0] == '_' ? kClosureMs : sound_ms(s);
            sounds.push_back(u);
        };
        if (is_plosive(symbol)) add("_" + symbol);
        add(symbol);
    }
    // The selection takes the initial unit with a: for a, a:, aI and aU,
    // and the one with E: for E and E:. Running text has the short vowel
    // most often (a twice as often as a:, E twenty times as often as E:),
    // so that is the vowel recorded under the long one's name.
    if (kind == 'a')
        for (UnitSound& u : sounds)
            if (u.symbol == "a:" || u.symbol == "E:") {
                u.spoken = u.symbol.substr(0, 1);
                u.ms = sound_ms(u.spoken);
            }
    const bool last_is_named = kind == 'e' || kind == 's';
    for (size_t i = 0; i < sounds.size(); ++i) {
        const std::string& s = sounds[i].symbol;
        size_t before = 0, after = 0;
        for (size_t j = 0; j < sounds.size(); ++j)
            if (sounds[j].symbol == s && j != i) ++(j < i ? before : after);
        std::vector<std::string>& m = sounds[i].markers;
        if (before == 0 && after == 0)
            m = {s};
        else if (last_is_named)
            m = {after == 0 ? s : s + "0"};
        else if (before == 0)
            m = {s};
        else
            m = {s + "0", s + "2"};
    }
    return sounds;
}

CarrierPho unit_pho(const std::vector<UnitSound>& sounds, double pitch_hz, const std::string& before,
                    const std::string& after, const std::vector<std::string>& bridged) {
    CarrierPho pho;
    pho.bridge_ms.assign(sounds.size(), 0);
    std::string previous;
    size_t previous_index = 0;
    char hz[32];
    std::snprintf(hz, sizeof hz, "%.10g", pitch_hz);
    const std::string pitch = std::string(" 0 ") + hz + " 100 " + hz;
    pho.text = "_ " + std::to_string(kLeadMs) + "\n";
    pho.lead_ms = kLeadMs;
    if (!before.empty()) {
        pho.text += before + " " + std::to_string(kContextMs) + pitch + "\n";
        pho.lead_ms += kContextMs;
        ++pho.contexts;
    }
    int carry = 0;
    for (size_t i = 0; i < sounds.size(); ++i) {
        const UnitSound& s = sounds[i];
        if (s.symbol[0] == '_') {
            carry += s.ms;
            continue;
        }
        const std::string name = mbrola_name(s.spoken.empty() ? s.symbol : s.spoken);
        if (!previous.empty() && std::find(bridged.begin(), bridged.end(), previous + "-" + name) != bridged.end()) {
            const Phoneme* left = find_mbrola_phoneme(previous);
            const Phoneme* right = find_mbrola_phoneme(name);
            int ms = 0;
            if (left && left->bridge_after) pho.text += std::string(1, left->bridge_after) + " 10\n", ms += 10;
            if (previous != "_" && name != "_") pho.text += "_ 5\n", ms += 5;
            if (right && right->bridge_before) pho.text += std::string(1, right->bridge_before) + " 10\n", ms += 10;
            pho.bridge_ms[previous_index] = ms;
        }
        previous = name;
        previous_index = i;
        pho.text += name + " " + std::to_string(s.ms + carry);
        if (name != "_") pho.text += pitch;
        pho.text += "\n";
        carry = 0;
    }
    pho.tail_ms = kTailMs;
    if (!after.empty()) {
        pho.text += after + " " + std::to_string(kContextMs) + pitch + "\n";
        pho.tail_ms += kContextMs;
        ++pho.contexts;
    }
    pho.text += "_ " + std::to_string(kTailMs) + "\n";
    return pho;
}

MissingEdges missing_edges(const std::vector<UnitSound>& sounds, const std::vector<std::string>& missing,
                           const std::string& before, const std::string& after) {
    MissingEdges edges;
    std::vector<std::string> names;
    for (const UnitSound& s : sounds)
        if (s.symbol[0] != '_') names.push_back(mbrola_name(s.spoken.empty() ? s.symbol : s.spoken));
    if (names.empty()) return edges;
    const std::string left = (before.empty() ? "_" : before) + "-" + names.front();
    const std::string right = names.back() + "-" + (after.empty() ? "_" : after);
    for (const std::string& d : missing) {
        if (d == left)
            edges.first = true;
        else if (d == right)
            edges.last = true;
        else
            edges.inside.push_back(d);
    }
    return edges;
}

bool cut_unit(const std::vector<int16_t>& rendering, int rate_khz, const std::vector<UnitSound>& sounds,
              const CarrierPho& pho, RecordedUnit& unit, const std::string& reached) {
    if (sounds.empty() || rate_khz <= 0) return false;
    const long lead_ms = pho.lead_ms;
    long requested = lead_ms + pho.tail_ms;
    for (size_t i = 0; i < sounds.size(); ++i) requested += sounds[i].ms + pho.bridge_ms[i];
    const double scale = static_cast<double>(rendering.size()) / (static_cast<double>(requested) * rate_khz);
    if (scale < 0.8 || scale > 1.2) return false;
    auto at = [&](long ms) { return static_cast<long>(std::lround(ms * rate_khz * scale)); };

    std::vector<long> starts;
    long ms = lead_ms;
    for (size_t i = 0; i < sounds.size(); ++i) {
        starts.push_back(at(ms));
        ms += sounds[i].ms + pho.bridge_ms[i];
    }
    const long end = at(ms);
    // A vowel's voicing dies away over the first milliseconds of a closure
    // or a voiceless fricative after it. Units meet at such a consonant's
    // start, the right one recorded after silence, so the left one keeps
    // the decay: the consonant begins where it has faded (within 30 ms and
    // the consonant's first half).
    for (size_t i = 1; i < sounds.size(); ++i) {
        const std::string& c = sounds[i].symbol;
        if (!is_vowel(sounds[i - 1].symbol) || (c[0] != '_' && !is_voiceless_fricative(c))) continue;
        const long faded = voicing_offset(rendering, rate_khz, starts[i - 1], starts[i], 30L * rate_khz);
        starts[i] = std::min(faded, starts[i] + ((i + 1 < sounds.size() ? starts[i + 1] : end) - starts[i]) / 2);
    }
    for (size_t i = 0; i + 1 < sounds.size(); ++i)
        if (sounds[i].symbol[0] == '_') {
            const bool inside = i + 2 < starts.size();
            long burst = find_burst(rendering, rate_khz, starts[i], inside ? starts[i + 2] : end);
            // The release from the burst on lasts kReleaseMs at least: a
            // burst near or past the next sound's start begins that sound
            // later (a millisecond before the sound after it at the latest);
            // at the unit's end the burst stays that far inside.
            const long release = kReleaseMs * rate_khz;
            if (!inside) {
                burst = std::min(burst, end - release);
            } else {
                const long latest = (i + 3 < starts.size() ? starts[i + 3] : end) - rate_khz;
                burst = std::min(burst, latest - release);
                starts[i + 2] = std::max(starts[i + 2], burst + release);
            }
            starts[i + 1] = std::max(burst, starts[i] + 1);
        }

    // Initial and prefix units begin with their first sound; one that
    // rises from the carrier's silence begins where it has risen.
    if ((unit.kind == 'a' || unit.kind == 'p') && pho.lead_ms == kLeadMs && sounds.size() > 1 &&
        is_continuant(sounds[0].symbol))
        starts[0] = onset_after_silence(rendering, rate_khz, starts[0], starts[1]);
    // A nasal (or another sound of `reached`) recorded after a context
    // sound begins past the context's transition into it, a quarter of the
    // way in.
    if ((unit.kind == 'a' || unit.kind == 'p') && pho.lead_ms > kLeadMs && sounds.size() > 1 &&
        reached.find(sounds[0].symbol[0]) != std::string::npos)
        starts[0] += (starts[1] - starts[0]) / 4;
    const long first = starts.front();
    if (first < 0 || end > static_cast<long>(rendering.size()) || end <= first) return false;
    unit.samples.assign(rendering.begin() + first, rendering.begin() + end);
    // From the carrier's silence mbrola gives a voiced closure the full
    // voice bar that running speech has after a pause only; after a sound
    // the closure holds that sound's dying voicing, or nothing after a
    // voiceless one. Half the level is nearer both (the last 2 ms before
    // the burst rise back to the recording's).
    if ((unit.kind == 'a' || unit.kind == 'p') && pho.lead_ms == kLeadMs && sounds.size() > 1 &&
        sounds[0].symbol[0] == '_' && std::strchr("bdg", sounds[1].symbol[0])) {
        const long burst = std::min(starts[1] - first, static_cast<long>(unit.samples.size())), ramp = 2L * rate_khz;
        for (long i = 0; i < burst; ++i) {
            const double rise = i < burst - ramp ? 0.0 : static_cast<double>(i - (burst - ramp)) / ramp;
            unit.samples[i] = static_cast<int16_t>(std::lround(unit.samples[i] * (0.5 + 0.5 * rise)));
        }
    }
    unit.markers.clear();
    for (size_t i = 0; i < sounds.size(); ++i)
        for (const std::string& name : sounds[i].markers)
            unit.markers.push_back({name, static_cast<int32_t>(starts[i] - first)});
    unit.markers.push_back({"-", static_cast<int32_t>(end - first)});
    return true;
}
