#include "synthesis_loop.h"

#include "concat.h"
#include "diag.h"
#include "driver.h"
#include "duration_interp.h"
#include "inventory.h"
#include "optimize.h"
#include "periods.h"
#include "phonemes.h"
#include "psola.h"
#include "sentence_lists.h"
#include "synthstate.h"
#include "unit_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t kOptimizeLimit = 79;

// Drops the markers of the group at the front, up to and including its
// "---"; the first marker goes without looking at its name. Stops at the
// list's end when no "---" follows.
void drop_marker_group(Marklist& markers) {
    markers.reset();
    Markerinfo* m = markers.current();
    if (!m) return;
    markers.remove();
    while ((m = markers.current()) != nullptr) {
        const bool last = std::string_view(m->name) == "---";
        markers.remove();
        if (last) break;
    }
}

// Removes n periods from the front.
void drop_periods(Periodlist& periods, int n) {
    periods.reset();
    for (int i = 0; i < n && periods.current(); ++i) periods.remove();
}

class SentenceSynthesis {
public:
    SentenceSynthesis(Synthstate& st, Inventory& inv, Soundlist& sounds, Synthsettings& s, FILE* out)
        : st(st), inv(inv), sounds(sounds), settings(s), out(out), duration(inv.get_samplerate()) {}

    SentenceOutcome run(Syllablelist* syllables, const std::function<bool()>& callback);

private:
    int concat() {
        return concat_next_unit(st, inv, units, sounds, periods, markers, position, settings.diphone_offset);
    }
    // Fetches the next unit and renders it; `skip` passes over the group of
    // the unit rendered before. Returns PSOLA's next index.
    int render(bool skip);

    Synthstate& st;
    Inventory& inv;
    Soundlist& sounds;
    Synthsettings& settings;
    FILE* out;
    Unitlist units;
    Duration duration;
    Marklist markers;
    Periodlist periods;
    int position = 0;
    int index = 1;
    bool started = false;  // PSOLA initialised for this sentence
};

int SentenceSynthesis::render(bool skip) {
    markers.reset();
    periods.reset();
    std::vector<int16_t> samples;
    int length = 0;
    // Only the sentence's first unit starts with a clean join.
    int flag = started ? 0 : 1;
    if (!fetch_unit_signal(st, inv, periods, markers, samples, length, flag, skip)) {
        samples.clear();
        length = 0;
    }
    markers.reset();
    if (!periods.any()) return index;
    const int khz = inv.get_samplerate();
    Sampleformat format;
    format.khz = khz;
    format.bits = settings.bits;
    format.mulaw = settings.mulaw;
    format.audio_kind = settings.header_kind;
    format.preemphasis = settings.preemphasis;
    const int first = started ? 0 : 1;
    started = true;
    return PSOLA(st, std::move(samples), length, periods, index, markers, out, nullptr, nullptr, first, format,
                 settings.method_code, 2 * khz + 3, 0.5f, settings.relp_offset);
}

SentenceOutcome SentenceSynthesis::run(Syllablelist* syllables, const std::function<bool()>& callback) {
    if (Build(units, sounds, inv) <= 0) {
        syndata_error("main", "Bausteinliste kann nicht erstellt werden", kErrorSetup);
        return SentenceOutcome::no_unit_list;
    }
    if (debug_level > 0) {
        log_printf("\n\nOutput Sound Prosody Module:\n\n");
        sounds.print(log_file);
        log_printf("\n\nOutput Unit Selection Module:\n\n");
        units.print(log_file);
    }
    if (syllables) {
        if (const char* v = syllables->get_option("Optimize")) {
            if (std::strlen(v) > kOptimizeLimit)
                log_printf("Optimize value longer than %zu characters, setting ignored\n", kOptimizeLimit);
            else
                settings.optimize = v;
        }
        if (settings.optimize.size() >= 2) {
            log_printf("Optimethod: %s\n", settings.optimize.c_str());
            Optimize(units, sounds, inv, settings.optimize);
        }
    }
    units.reset();
    double offset = 0;
    if (syllables)
        if (const char* v = syllables->get_option("DiphoneOffset"))
            if (setting_in_range("DiphoneOffset", v, 0, 1, offset)) settings.diphone_offset = static_cast<float>(offset);

    if (debug_level > 2) log_printf("Generating M- and PLists\n");
    if (debug_level > 2) log_printf("Input duration starting\n");
    duration.read_soundlist(sounds);
    if (debug_level > 2) log_printf("Input duration finished\n");

    position = 0;
    concat();
    int l1 = position;
    concat();
    int l2 = position;
    int back = 0, previous = 1;
    bool first = true;
    if (debug_level > 2) log_printf("Starting Main Loop\n");

    while (concat() > 0) {
        if (debug_level > 1) log_printf("VOR WSD\n");
        duration.interpolate(periods, markers, back, l1, nullptr);
        if (debug_level > 1) log_printf("NACH WSD\n");
        if (callback && callback()) return SentenceOutcome::stopped;
        if (debug_level > 4) markers.print(log_file);
        if (debug_level > 7) periods.print(log_file);
        index = render(!first);
        if (index == -1) return SentenceOutcome::rendered;
        if (!first) drop_marker_group(markers);
        first = false;
        drop_periods(periods, index - previous - 1);
        previous = index;
        back = l1;
        l1 = l2;
        l2 = position;
    }

    // Drain: the two units behind the concatenation front. Whether the
    // front group is a unit already rendered decides the skip.
    bool rendered_front = !first;
    const long spans[2][2] = {{back, l1}, {l1, position}};
    for (const auto& span : spans) {
        duration.interpolate(periods, markers, span[0], span[1], nullptr);
        const bool skip = rendered_front;
        index = render(skip);
        drop_marker_group(markers);
        // After the drop the front is the unit just rendered when the
        // dropped group was the one before it.
        rendered_front = skip;
        if (index == -1) break;
    }
    return SentenceOutcome::rendered;
}

}  // namespace

SentenceOutcome synthesize_sentence(Synthstate& state, Inventory& inventory, Soundlist& sounds,
                                    Syllablelist* syllables, Synthsettings& settings, FILE* out,
                                    const std::function<bool()>& callback) {
    SentenceSynthesis sentence(state, inventory, sounds, settings, out);
    return sentence.run(syllables, callback);
}

// The driver's side: the run's settings and state handed to the loop.

namespace {

// The longest sound the waveform path renders, as the longest pause, and
// the highest pitch it takes.
constexpr int kLongestSoundMs = 60 * 1000;
constexpr float kHighestPitch = 4000.0f;

// Values of a sound listing are data: each is bounded before it reaches the
// sample arithmetic, and the listing says what was changed.
void bound_sounds(Soundlist& sounds) {
    int changed = 0;
    for (int i = 1; i <= sounds.count(); ++i) {
        Soundinfo& s = *sounds.get(i);
        const int duration = std::clamp(s.duration, 0, kLongestSoundMs);
        if (duration != s.duration) ++changed;
        s.duration = duration;
        s.point_count = std::clamp(s.point_count, 0, kMaxPitchPoints);
        for (int p = 0; p < s.point_count; ++p) {
            float& time = s.point_time[static_cast<size_t>(p)];
            float& f0 = s.point_f0[static_cast<size_t>(p)];
            const float t = time == time ? std::clamp(time, 0.0f, static_cast<float>(duration)) : 0.0f;
            const float f = f0 == f0 ? std::clamp(f0, 0.0f, kHighestPitch) : 0.0f;
            if (t != time || f != f0) ++changed;
            time = t;
            f0 = f;
        }
    }
    if (changed > 0)
        log_printf("%d sound durations or pitch points out of range, bounded (sounds up to %d ms, points within "
                   "their sound, pitch up to %.0f Hz)\n",
                   changed, kLongestSoundMs, static_cast<double>(kHighestPitch));
}

// A long listing is rendered in pieces of about a sentence's length, cut
// after a pause where one comes, so that the time stays linear in its length
// and positions within a piece stay far from the limits of their type.
constexpr int kPieceSounds = 400;
constexpr int kLongestPiece = 4 * kPieceSounds;
constexpr long long kLongestPieceMs = 60LL * 60 * 1000;

}  // namespace

Driver::Flow Driver::render_waveform(Soundlist& sounds, Syllablelist* syllables) {
    if (!m.inventory) return Flow::next_pass;
    bound_sounds(sounds);
    if (!synthesis_state) synthesis_state = std::make_shared<Synthstate>();
    Synthsettings s;
    s.method_code = method_code;
    s.preemphasis = preemphasis;
    s.relp_offset = relp_offset;
    s.optimize = optimize_method;
    s.diphone_offset = diphone_offset;
    s.header_kind = header_kind;
    s.bits = m.bits_per_sample;
    s.mulaw = m.mulaw;
    auto stop = [this] {
        if (callback) callback();
        return m.stop != 0;
    };
    const SentenceOutcome outcome = synthesize_sentence(*synthesis_state, *m.inventory, sounds, syllables, s, out, stop);
    optimize_method = s.optimize;
    diphone_offset = s.diphone_offset;
    switch (outcome) {
    case SentenceOutcome::no_unit_list:
        result = 1;
        sentence_lost("Bausteinliste kann nicht erstellt werden");
        return Flow::next_pass;
    case SentenceOutcome::stopped: return Flow::finish;
    default: return Flow::next_pass;
    }
}

void Driver::sound_listing() {
    FILE* in = input == "-" ? stdin : counted_fopen(input.c_str(), "r");
    if (!in) {
        result = 1;
        return;
    }
    Soundlist listing;
    listing.read(in);
    if (in != stdin) counted_fclose(in);
    if (callback) callback();
    if (m.stop) return;
    Soundlist piece;
    long long piece_ms = 0;
    std::string previous;
    for (int i = 1; i <= listing.count(); ++i) {
        const Soundinfo& s = *listing.get(i);
        // The units of a plosive begin with its closure: a listing without
        // the closure line gets one, from a part of the plosive's time.
        if (s.name.size() == 1 && is_plosive_start(s.name[0]) && previous != "_" + s.name) {
            Soundinfo closure = s;
            closure.name = "_" + s.name;
            closure.duration = s.duration * 2 / 5;
            closure.point_count = 0;
            Soundinfo burst = s;
            burst.duration = s.duration - closure.duration;
            piece.append(closure);
            piece.append(burst);
            log_printf("Closure %s added before %s\n", closure.name.c_str(), s.name.c_str());
        } else {
            piece.append(s);
        }
        previous = s.name;
        piece_ms += std::clamp(s.duration, 0, kLongestSoundMs);
        const bool last = i == listing.count();
        if (!last && !(piece.count() >= kPieceSounds && s.name == "pau") && piece.count() < kLongestPiece &&
            piece_ms < kLongestPieceMs)
            continue;
        if (render_waveform(piece, nullptr) == Flow::finish) return;
        piece.restart();
        piece_ms = 0;
    }
}
