#include "duration_model.h"

#include "diag.h"
#include "nnprosody.h"
#include "phonemes.h"
#include "phonnet.h"
#include "sentence_lists.h"
#include "singing.h"
#include "text_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

thread_local int singing_tempo = 112;

namespace {

// Durations stay in a range an int and the synthesizer can hold.
int to_ms(double v) {
    if (!(v > 0.0)) return 0;
    if (v > 60000.0) return 60000;
    return static_cast<int>(v);
}

// What the statistics durations leave out of a syllable's stretch when the
// plosives keep their mean durations: a plosive or closure (with the sound
// after it), or a glottal stop. A name beginning with a zero counts as the
// first, as it always has.
bool begins_stop_pair(const std::string& s) {
    return !s.empty() && (s[0] == '\0' || is_plosive_start(s[0]) || is_closure_start(s[0]));
}
bool begins_glottal_stop(const std::string& s) { return !s.empty() && is_glottal_stop_start(s[0]); }

float leading_number(const char* s) { return std::strtof(s, nullptr); }

const float kMinRate = 0.5f, kMaxRate = 5.0f;

}  // namespace

int note_duration(int tempo, int value) {
    if (tempo <= 0 || value <= 0) return 0;
    float beats = 4.0f / static_cast<float>(value);
    float beat_len = 60.0f / static_cast<float>(tempo);
    return static_cast<int>(beats * beat_len * 1000.0f);
}

Duration_Model::D_Soundlist::D_Soundlist() {
    end_element.name = "-";
    end_element.mu = -1.0f;
    end_element.sigma = -1.0f;
}

void Duration_Model::D_Soundlist::append(const D_Sound& s) {
    by_first[static_cast<unsigned char>(s.name.c_str()[0])].push_back(items.size());
    items.push_back(s);
}

const D_Sound* Duration_Model::D_Soundlist::lookup(const std::string& name) const {
    // The first of a name wins.
    for (size_t i : by_first[static_cast<unsigned char>(name.c_str()[0])])
        if (same_short_text(items[i].name, name)) return &items[i];
    return nullptr;
}

const D_Sound& Duration_Model::D_Soundlist::or_missing(const D_Sound* found, const std::string& name) const {
    if (found) return *found;
    log_printf("%s -- ", name.c_str());
    syndata_error("D_Soundlist::find_sound", "Sound not found", kErrorNotFound);
    return end_element;
}

D_Sound Duration_Model::D_Soundlist::find_sound(const char* name) const {
    const std::string key = name ? name : "";
    return or_missing(lookup(key), key);
}

Duration_Model::Duration_Model(const char* voice, const char* inv_path, int timing) : word_timing(timing) {
    std::string path = std::string(inv_path ? inv_path : "") + (voice ? voice : "") + ".dur";
    FILE* f = counted_fopen(path.c_str(), "r");
    log_printf("%s %s %s\n", inv_path ? inv_path : "", voice ? voice : "", path.c_str());
    duration_factor = 1.0f;
    if (!f) {
        syndata_error("Duration_Model", "modelfile not found", kErrorSetup);
        report_unusable_file(path, "missing or unreadable", true);
        return;
    }
    const std::string damage = read_file(f);
    counted_fclose(f);
    if (!damage.empty()) {
        // Durations beyond any sound's range would be spoken as they come.
        syndata_error("Duration_Model", "modelfile damaged", kErrorSetup);
        report_unusable_file(path, damage, true);
        stats = D_Soundlist();
        return;
    }
    stretch_tables.resize(stats.sounds().size());
    stretch_ms_tables.resize(stats.sounds().size());
    model_loaded = true;
}

Duration_Model::~Duration_Model() = default;

std::string Duration_Model::read_file(FILE* f) {
    float* params[10] = {&speech_rate,     &spare_parameter_2, &sound_norm,    &lengthening_weight,
                         &accent_weight,   &accent_offset,     &formula_divisor, &formula_addend,
                         &spare_parameter_9, &spare_parameter_10};
    std::string line;
    int number = 0;
    for (float* p : params) {
        ++number;
        if (!read_text_line(f, line)) return "cut short in its parameters";
        char* end = nullptr;
        *p = std::strtof(line.c_str(), &end);
        if (end == line.c_str() || !std::isfinite(*p))
            return "line " + std::to_string(number) + ": no parameter value";
    }
    // The log-normal statistics of every sound: a mean (of the log of the
    // duration in ms) outside 0..7 (1 ms to 1.1 s) or a spread outside 0..3
    // is no sound's.
    int sounds = 0;
    while (read_text_line(f, line)) {
        ++number;
        if (line.size() < 10) break;  // with its LF
        size_t name_end = line.find_first_of(" \t\r\n");
        D_Sound s;
        s.name = line.substr(0, name_end);
        if (name_end != std::string::npos &&
            std::sscanf(line.c_str() + name_end, "%f %f", &s.mu, &s.sigma) < 2)
            s.sigma = 0.0f;
        if (!(s.mu >= 0.0f && s.mu <= 7.0f && s.sigma >= 0.0f && s.sigma <= 3.0f))
            return "line " + std::to_string(number) + ": duration of " + s.name + " beyond any sound's range";
        stats.append(s);
        ++sounds;
    }
    if (sounds == 0) return "no sounds";
    return "";
}

void Duration_Model::set_speechrate(float rate) {
    speech_rate = (rate < kMinRate || rate > kMaxRate) ? 1.0f : rate;
}

void Duration_Model::change_speechrate(float delta) {
    float r = speech_rate + delta;
    if (r >= kMinRate && r <= kMaxRate) speech_rate = r;
}

void Duration_Model::set_duration_factor(float f) { duration_factor = (f < 0.0f || f > 2.0f) ? 1.0f : f; }
void Duration_Model::set_accent_weight(float w) { accent_weight = (w < 0.0f || w > 25.0f) ? 1.0f : w; }
void Duration_Model::set_lengthening_weight(float w) {
    lengthening_weight = (w < 0.0f || w > 2.5f) ? 1.0f : w;
}

int* Duration_Model::get_word_times(int* array) {
    if (!array) array = new int[static_cast<size_t>(word_count) + 1];
    array[0] = word_count;
    for (int i = 0; i < word_count; ++i) array[i + 1] = i < static_cast<int>(word_times.size()) ? word_times[i] : 0;
    reset_word_times();
    return array;
}

int Duration_Model::reset_word_times() {
    clock = 0.0f;
    word_index = 0;
    previous_word_count = word_count;
    previous_word_times = std::move(word_times);
    word_times.clear();
    word_count = 0;
    return 1;
}

int Duration_Model::word_at_time(int ms) const {
    int found = -1;
    for (int i = 0; i < previous_word_count && i < static_cast<int>(previous_word_times.size()); ++i)
        if (previous_word_times[i] <= ms) found = i;
    return found;
}

namespace {

// The stretch search's sum leaves out sounds of no length.
bool has_length(const D_Sound& s) { return s.mu > 0.0001f; }

// One sound's duration stretched by k, as the stretch search sums it.
float stretched(const D_Sound& s, float k) {
    return static_cast<float>(std::exp(static_cast<double>(s.mu + k * s.sigma)));
}

// The stretch search visits k in steps of 1, 1/4, 1/16 and 1/64 from 0, so
// its points lie on a grid of 1/64: within +-8 their durations are kept.
constexpr int kGridPerUnit = 64;
constexpr int kGridHalf = 8 * kGridPerUnit;

// The value k that makes sum(k) come closest to target, by steps that
// shrink to a quarter wherever neither neighbour is closer. A rising sum
// (no sound of negative spread) lets a step skip the neighbour on the far
// side from the target: its sum lies no nearer, so it could never be the
// strictly better candidate, and k moves exactly as if it had been tried.
template <typename Sum>
float stretch_search(int count, float target, bool rising, Sum sum) {
    if (count == 0) return 0.0f;
    float k = 0.0f, step = 1.0f;
    // Errors already computed are not computed again: the one at k (known
    // from the step before) and the one at the point the last move left,
    // which the next step's neighbours meet again. At k it is only a bound
    // where no candidate came below 1e10; where it is exact, d_at_k is its
    // signed difference.
    float d_at_k = sum(k) - target;
    float error_at_k = d_at_k * d_at_k;
    bool exact_at_k = true;
    bool has_left = false;
    float left_k = 0.0f, left_error = 0.0f, left_d = 0.0f;
    while (step > 0.01f) {
        // The candidates in their order: k, k - step, k + step; a later one
        // wins only by a strictly smaller error.
        float best = k, best_error = 1e10f, best_d = d_at_k;
        bool best_exact = false;
        if (error_at_k < best_error) {
            best_error = error_at_k;
            best_exact = exact_at_k;
        }
        auto consider = [&](float c) {
            float err, d;
            if (has_left && c == left_k) {
                err = left_error;
                d = left_d;
            } else {
                d = sum(c) - target;
                err = d * d;
            }
            if (err < best_error) {
                best_error = err;
                best = c;
                best_d = d;
                best_exact = true;
            }
        };
        // Below the target nothing to the left comes nearer, above it nothing to the right.
        const bool known = rising && exact_at_k;
        if (!known || d_at_k > 0.0f) consider(k - step);
        if (!known || d_at_k < 0.0f) consider(k + step);
        if (best == k) {
            step *= 0.25f;
        } else {
            has_left = exact_at_k;
            left_k = k;
            left_error = error_at_k;
            left_d = d_at_k;
        }
        k = best;
        error_at_k = best_error;
        d_at_k = best_d;
        exact_at_k = best_exact;
    }
    return k;
}

}  // namespace

float Duration_Model::elasticity(const std::vector<D_Sound>& list, int count, float target) {
    std::vector<Stretchable> sounds;
    for (const D_Sound& s : list)
        if (has_length(s)) sounds.push_back({&s, nullptr});
    const bool rising = std::all_of(list.begin(), list.end(), [](const D_Sound& s) { return s.sigma >= 0.0f; });
    return stretch_search(count, target, rising, [&](float k) { return stretched_sum(sounds, k); });
}

namespace {

// The index of k on the grid of kept durations; -1 off it.
int grid_point(float k) {
    const float g = k * static_cast<float>(kGridPerUnit);  // exact: a power of two
    const bool on_grid = g >= -kGridHalf && g <= kGridHalf && static_cast<float>(static_cast<int>(g)) == g;
    return on_grid ? static_cast<int>(g) + kGridHalf : -1;
}

}  // namespace

float Duration_Model::stretched_sum(const std::vector<Stretchable>& list, float k) {
    const int at = grid_point(k);
    const bool on_grid = at >= 0;
    const size_t point = on_grid ? static_cast<size_t>(at) : 0;
    float sum = 0.0f;
    for (const Stretchable& s : list) {
        if (!on_grid || !s.table) {
            sum += stretched(*s.sound, k);
            continue;
        }
        float& v = s.table[point];
        if (std::isnan(v)) v = stretched(*s.sound, k);
        sum += v;
    }
    return sum;
}

float* Duration_Model::stretch_table_of(const D_Sound& s) {
    std::vector<float>& table = stretch_tables[static_cast<size_t>(&s - stats.sounds().data())];
    if (table.empty()) table.assign(2 * kGridHalf + 1, std::nanf(""));
    return table.data();
}

int Duration_Model::stretched_ms(const D_Sound* known, const D_Sound& s, float k, int point) {
    if (!known || point < 0) return to_ms(std::exp(static_cast<double>(s.mu + k * s.sigma)));
    std::vector<int>& table = stretch_ms_tables[static_cast<size_t>(known - stats.sounds().data())];
    if (table.empty()) table.assign(2 * kGridHalf + 1, -1);
    int& ms = table[static_cast<size_t>(point)];
    if (ms < 0) ms = to_ms(std::exp(static_cast<double>(s.mu + k * s.sigma)));
    return ms;
}

Duration_Model::StretchSlot* Duration_Model::remembered_stretch(int count, float target, bool& found) {
    // Pairs of slots, the last used first: 8192 pairs (1 MB) keep the keys
    // of a long text that 4096 lost to each other.
    constexpr size_t kPairBits = 13;
    found = false;
    const size_t sounds = stretchable.size();
    if (stats.sounds().size() > 256 || sounds > StretchSlot::kKeyRoom - sizeof count - sizeof target) return nullptr;
    StretchSlot probe;
    unsigned char* const key = probe.key;
    std::memcpy(key, &count, sizeof count);
    std::memcpy(key + sizeof count, &target, sizeof target);
    unsigned long long hash;
    std::memcpy(&hash, key, sizeof hash);
    hash *= 0x9E3779B97F4A7C15ull;
    unsigned char* number = key + sizeof count + sizeof target;
    for (const Stretchable& s : stretchable) {
        const unsigned char n = static_cast<unsigned char>(s.sound - stats.sounds().data());
        *number++ = n;
        hash = (hash ^ n) * 0x100000001B3ull;
    }
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    probe.length = static_cast<unsigned char>(number - key);
    probe.check = static_cast<unsigned>(hash);
    if (stretch_slots.empty()) stretch_slots.resize(size_t{2} << kPairBits);
    StretchSlot* const pair = &stretch_slots[2 * static_cast<size_t>(hash >> (64 - kPairBits))];
    auto same = [&](const StretchSlot& s) {
        return s.length == probe.length && s.check == probe.check && std::memcmp(s.key, key, probe.length) == 0;
    };
    if (same(pair[0])) {
        found = true;
    } else if (same(pair[1])) {
        std::swap(pair[0], pair[1]);
        found = true;
    } else {
        pair[1] = pair[0];
        pair[0] = probe;
    }
    return &pair[0];
}

void Duration_Model::syllable_durations(const Syllableinfo& syl, Soundlist& sounds, int lengthening,
                                        int prominence, int plosive_flag, int given) {
    const int first = syl.first_sound_index, n = syl.sound_count;
    if (first < 1 || n < 1) return;
    // Each sound is looked up once; a miss is still reported at each use.
    members.clear();
    for (int i = 0; i < n; ++i) {
        Soundinfo* sound = sounds.get(first + i);
        members.push_back({sound, stats.lookup(sound->name)});
    }
    stretchable.clear();
    int left_out = 0;
    for (int i = 0; i < n; ++i) {
        const std::string& name = members[static_cast<size_t>(i)].sound->name;
        const D_Sound& s = stats.or_missing(members[static_cast<size_t>(i)].stats, name);
        if (plosive_flag == 0 && begins_stop_pair(name)) {
            left_out += 2;  // the closure and its plosive
            ++i;
            continue;
        }
        if (plosive_flag == 0 && begins_glottal_stop(name)) {
            left_out += 1;
            continue;
        }
        if (has_length(s)) stretchable.push_back({&s, stretch_table_of(s)});
    }
    const int count = std::max(0, n - left_out);
    float target;
    if (given > 0) {
        target = speech_rate * static_cast<float>(given) * 1.2f;
    } else {
        float base = sound_norm != 0.0f ? static_cast<float>(count) / sound_norm : static_cast<float>(count);
        float divisor = formula_divisor != 0.0f ? formula_divisor : 1.0f;
        float weighted = accent_weight * static_cast<float>(std::max(prominence, 0)) + accent_offset;
        float t = (weighted * (base + lengthening_weight * static_cast<float>(lengthening) * base) / divisor +
                   formula_addend) *
                  1.2f;
        target = t * speech_rate;
    }
    // The file's spreads are never negative (read_file refuses them).
    auto search = [&] { return stretch_search(count, target, true, [&](float c) { return stretched_sum(stretchable, c); }); };
    float k;
    bool found;
    if (StretchSlot* slot = remembered_stretch(count, target, found)) {
        if (!found) slot->value = search();
        k = slot->value;
    } else {
        k = search();
    }

    const int point = grid_point(k);
    for (int i = 0; i < n; ++i) {
        const int at = first + i;
        const std::string& name = members[static_cast<size_t>(i)].sound->name;
        const D_Sound& s = stats.or_missing(members[static_cast<size_t>(i)].stats, name);
        int ms;
        if (s.mu < 0.0f) {
            ms = 50;
        } else if (plosive_flag == 0 && (begins_stop_pair(name) || begins_glottal_stop(name))) {
            ms = to_ms(std::exp(static_cast<double>(s.mu)));
            if (at > 1 && name.size() > 1) {
                const char second = name[1];
                const std::string& before = sounds.get(at - 1)->name;
                if (starts_with(before, "n") && (second == 't' || second == 'd')) ms = 5;
                if (starts_with(before, "m") && (second == 'p' || second == 'b')) ms = 10;
                if (starts_with(before, "N") && (second == 'k' || second == 'g')) ms = 10;
            }
        } else {
            ms = stretched_ms(members[static_cast<size_t>(i)].stats, s, k, point);
        }
        members[static_cast<size_t>(i)].sound->duration = ms;
        clock += static_cast<float>(ms);
    }
}

void Duration_Model::read_command(const std::string& text, std::vector<int>& notes, int& note_index,
                                  int& plosive_flag) {
    // The commands below all begin "{D", "{P" or "{S"; most a sentence holds do not.
    const char second = text.size() > 1 ? text[1] : '\0';
    if (second != 'D' && second != 'P' && second != 'S') return;
    if (starts_with(text, "{Duration:")) {
        // The rate stays within the range SPEECHRATE allows.
        float delta = leading_number(text.c_str() + 10);
        float rate = speech_rate + (std::isfinite(delta) ? delta : 0.0f);
        if (rate < kMinRate || rate > kMaxRate) {
            rate = std::min(kMaxRate, std::max(kMinRate, rate));
            log_printf("Duration: speech rate kept at %f\n", rate);
        }
        speech_rate = rate;
    } else if (starts_with(text, "{Plosivdur:")) {
        plosive_flag = parse_decimal(text.c_str() + 11);
    } else if (starts_with(text, "{SetSingingTempo:")) {
        static const struct {
            const char* name;
            int tempo;
        } kTempos[] = {{"Largo", 42},       {"Larghetto", 60}, {"Adagio", 72}, {"Andante", 92},
                       {"Allegretto", 112}, {"Allegro", 140},  {"Presto", 180}};
        const char* value = text.c_str() + 17;
        for (const auto& t : kTempos)
            if (std::strncmp(value, t.name, std::strlen(t.name)) == 0) singing_tempo = t.tempo;
        // 20 to 400 beats per minute: a whole note lasts at most 12 s.
        if (parse_decimal(value) != 0) singing_tempo = bounded_value("{SetSingingTempo:", value, 20, 400);
    } else if (starts_with(text, "{Singing:")) {
        std::vector<SungNote> sung = parse_singing(text.c_str() + 9);
        std::fill(notes.begin(), notes.end(), 0);
        for (size_t i = 0; i < sung.size() && i < notes.size(); ++i)
            notes[i] = note_duration(singing_tempo, sung[i].value);
        note_index = 0;
    }
}

void Duration_Model::set_pause(const Syllableinfo& entry, Soundlist& sounds, Proslist* prosody) {
    float tree_value = 0.0f;
    if (prosody) tree_value = prosody->get_next().syldur;
    if (entry.prominence > 20 || entry.first_sound_index < 1 || entry.sound_count < 1) return;
    int ms;
    if (prosody) {
        ms = to_ms(tree_value);
        if (ms <= 4) ms = 5;
    } else {
        ms = entry.prominence * 40;
    }
    sounds.get(entry.first_sound_index)->duration = ms;
}

int Duration_Model::network_durations(Syllablelist& syllables, Soundlist& sounds, DBSyllist* features, int method,
                                      PhonNet* networks) {
    // Without usable networks the sentence gets the statistics durations.
    if (!networks || !features) return 0;
    if (networks->compute_durations(syllables, sounds, *features, speech_rate, method) != 1) return 0;
    if (debug_level > 0) log_printf("PhonNet durations computed\n");
    return 1;
}

int Duration_Model::compute(Syllablelist& syllables, Soundlist& sounds, Proslist* prosody, int method,
                            PhonNet* networks, DBSyllist* features) {
    if (debug_level > 0) {
        log_printf("SPEECHRATE: %f\n", speech_rate);
        log_printf("USE_NET: %d\n", method);
    }
    std::vector<int> notes(kMaxSungNotes, 0);
    int note_index = 0;
    int plosive_flag = 1;
    const float start = clock;

    const std::vector<const Syllableinfo*> entries = syllables.entries_in_place();
    if (prosody) prosody->reset();
    if (method > 0 && !entries.empty() && entries[0]->is_boundary() &&
        !network_durations(syllables, sounds, features, method, networks))
        method = 0;

    if (word_timing)
        for (const Syllableinfo* e : entries)
            if (e->word_start == 1) {
                ++word_count;
                word_times.resize(static_cast<size_t>(word_count), 0);
            }

    const size_t n = entries.size();
    for (size_t i = 0; i < n; ++i) {
        const Syllableinfo& c = *entries[i];
        const bool edge = (i == 0 || i + 1 == n);
        if (edge && c.is_boundary()) {
            set_pause(c, sounds, prosody);
            clock += static_cast<float>(c.prominence);
            continue;
        }
        if (word_timing && c.word_start == 1 && word_index < static_cast<int>(word_times.size()))
            word_times[static_cast<size_t>(word_index++)] = static_cast<int>(clock);
        if (c.is_command()) {
            read_command(c.text, notes, note_index, plosive_flag);
        } else if (c.is_syllable()) {
            const Syllableinfo* next = i + 1 < n ? entries[i + 1] : nullptr;
            const Syllableinfo* after = i + 2 < n ? entries[i + 2] : nullptr;
            int lengthening = 0;
            if (next && next->is_boundary() && next->prominence > 0)
                lengthening = next->prominence > 300 ? 2 : 1;
            else if (after && after->is_boundary() && after->prominence > 0 && next &&
                     next->text.find_first_of("@=") != std::string::npos)
                lengthening = 1;
            int given = 0;
            if (prosody) given = to_ms(prosody->get_next().syldur);
            if (method == 0) {
                syllable_durations(c, sounds, lengthening, c.prominence, plosive_flag, given);
            } else {
                for (int s = 0; s < c.sound_count && c.first_sound_index > 0; ++s)
                    clock += static_cast<float>(sounds.get(c.first_sound_index + s)->duration);
            }
            if (note_index < kMaxSungNotes && notes[static_cast<size_t>(note_index)] != 0) {
                int note = notes[static_cast<size_t>(note_index++)];
                syllable_durations(c, sounds, lengthening, c.prominence, plosive_flag, note);
            }
        } else if (c.is_boundary()) {
            set_pause(c, sounds, prosody);
        }
        clock += static_cast<float>(c.prominence);
    }
    utterance_duration = static_cast<int>(clock - start);
    return 1;
}
