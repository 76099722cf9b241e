/*
 * Predicts a duration for every sound of an utterance from variable lists, regression trees and
 * weight networks loaded at construction. The constructor reads the vowel and consonant variable
 * lists, then the trees, then the weight file. It sets lists_read, lists_sound and data_sound as
 * each stage succeeds, and usable turns those flags into the set of duration methods allowed.
 * compute_durations walks the syllable list through for_each_sound, which builds each sound's
 * variables from its syllable record and from its own, previous and following phonemes.
 * network_output normalizes these variables and evaluates the general network, the tree or the
 * sound's own network; the result is scaled back to the output range, multiplied by the rate,
 * clamped and stored in the sound list.
 */
#include "phonnet.h"

#include "diag.h"
#include "nnprosody.h"
#include "wrdclass.h"
#include "sentence_lists.h"
#include "text_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Indexed by the Var numbers below, so the two lists must keep the same order. read_list resolves
// the names in the variable files against this table, and the index it finds is the slot of
// SoundInputs::value that the input reads.
const char* const net_variable_names[kNetVariableCount] = {
    "TYP",      "ACAT",     "ACC_PH_P", "FACCE",    "STRESS",   "B_ONC",    "B_WORTAR", "FL_ARTAR", "PDISS",
    "FL_GERUN", "FL_OF_GE", "PL_VO_HI", "SONR",     "BEATP",    "BEATC",    "FL_SH_SL", "FL_VO_HI", "FOSO",
    "GERUNDET", "HOCHTIEF", "LANGKURZ", "OF_GE",    "VOR_HIN",  "SH_SL",    "KONS_ART", "PHR_POS",  "PLDISVH",
    "PLIDS",    "PL_ARTAR", "PL_GERUN", "PL_OF_GE", "PL_SH_SL", "BODI"};
// The only output name the vowel list can give; its range maps the network value back to a
// duration.
const char* const net_output_names[1] = {"LAUTDUR"};

namespace {

// Positions in net_variable_names and in SoundInputs::value; for example, B_ONC is 5.
enum Var {
    TYP, ACAT, ACC_PH_P, FACCE, STRESS, B_ONC, B_WORTAR, FL_ARTAR, PDISS, FL_GERUN, FL_OF_GE, PL_VO_HI, SONR,
    BEATP, BEATC, FL_SH_SL, FL_VO_HI, FOSO, GERUNDET, HOCHTIEF, LANGKURZ, OF_GE, VOR_HIN, SH_SL, KONS_ART,
    PHR_POS, PLDISVH, PLIDS, PL_ARTAR, PL_GERUN, PL_OF_GE, PL_SH_SL, BODI
};


// The networks, by name, with their topology: general ones first, then the
// per-sound networks in the order their names are compared.
struct Topology {
    const char* name;
    bool vowel;
    int inputs, hidden1, hidden2;
};
// Rows 0 and 1 must stay the general vowel and consonant networks: read_networks moves them to the
// front of nets by these indices, and per_sound_network skips the first two entries. A network in
// the file must have its row's sizes, and the largest hidden sizes here, 50 and 20, fix the unit
// buffers sized in the constructor.
const Topology kTopologies[] = {
    {"VOKAL", true, kVowelNetInputs, 50, 20}, {"KONS", false, kConsonantNetInputs, 50, 20},
    {"a", true, kVowelNetInputs, 50, 20},     {"9", true, kVowelNetInputs, 50, 20},
    {"a:", true, kVowelNetInputs, 50, 20},    {"@", true, kVowelNetInputs, 50, 20},
    {"i", true, kVowelNetInputs, 50, 20},     {"2:", true, kVowelNetInputs, 50, 20},
    {"OY", true, kVowelNetInputs, 50, 20},    {"Y", true, kVowelNetInputs, 50, 20},
    {"f", false, kConsonantNetInputs, 40, 20}, {"h", false, kConsonantNetInputs, 40, 20},
    {"j", false, kConsonantNetInputs, 40, 20}, {"n", false, kConsonantNetInputs, 40, 20},
    {"6", false, kConsonantNetInputs, 40, 20}, {"z", false, kConsonantNetInputs, 40, 20},
};

const Topology* find_topology(const std::string& name) {
    for (const Topology& t : kTopologies)
        if (name == t.name) return &t;
    return nullptr;
}

const char kNetworkFile[] = "phonnet.net";

float activation(float s) { return s < 10000.0f ? 1.0f / (1.0f + std::exp(-s)) : 0.0f; }

// One layer: every unit's bias and weights over all units of the layer before.
void layer(const float* w, int units, const float* source, int sources, float* out) {
    for (int u = 0; u < units; ++u) {
        const float* row = w + static_cast<size_t>(u) * (static_cast<size_t>(sources) + 1);
        float s = row[0];
        for (int k = 0; k < sources; ++k) s += row[k + 1] * source[k];
        out[u] = activation(s);
    }
}

}  // namespace

// Clamps value into the range whichever bound is larger, then maps min to 0 and max to 1. For
// example, 7 in 0..10 gives 0.7, 12 gives 1.0, and 7 in the reversed range 10..0 gives 0.3. Equal
// bounds return 0 rather than divide by zero.
float normalize(int value, float min, float max) {
    if (max == min) return 0.0f;
    float v = std::min(std::max(static_cast<float>(value), std::min(min, max)), std::max(min, max));
    return (v - min) / (max - min);
}

// No clamping: 0.5 over 20..220 gives 120, and a value outside 0..1 maps outside the range.
float denormalize(float value, float min, float max) { return min + (max - min) * value; }

// Tries the exact symbol first, then the longest symbol the name starts with, so "a:" and "a:x"
// both take the features of "a:". Null, empty and unknown names get all-zero features and so count
// as non-vowels. The return value is the vowel flag, 0 or 1.
int phone_features(const char* name, PhoneFeatures& f) {
    f = PhoneFeatures{};
    const Phoneme* p = find_phoneme(name);
    if (!p && name) {
        const char* pos = name;
        const int code = scan_phoneme(pos);
        if (code >= 0) p = &phoneme_symbols[code];
    }
    if (p) f = p->features;
    return f.vowel;
}

// Only the variables held per syllable come from the record; every other number gets 1 here.
// for_each_sound then writes each of those other slots itself, so no slot of a visited SoundInputs
// keeps the 1.
int DBSyll_variable(const DBSyll& r, int number) {
    switch (number) {
    case TYP: return r.typ;
    case ACAT: return r.acat;
    case ACC_PH_P: return r.pacatbo;
    case FACCE: return r.facce;
    case STRESS: return r.stress;
    case PDISS: return r.pdiss;
    case SONR: return r.sonr;
    case BEATP: return r.beatp;
    case BEATC: return r.beatc;
    case FOSO: return r.coso;
    case PHR_POS: return r.phrase_position;
    case BODI: return r.bodi;
    default: return 1;
    }
}

int find_variable(const char* const* table, int size, const char* name) {
    for (int i = 0; i < size; ++i)
        if (std::strcmp(table[i], name) == 0) return i;
    return -1;
}

float evaluate_network(const Network& net, const float* inputs, float* hidden1, float* hidden2) {
    layer(net.layer1.data(), net.hidden1, inputs, net.inputs, hidden1);
    layer(net.layer2.data(), net.hidden2, hidden1, net.hidden1, hidden2);
    float out = 0.0f;
    layer(net.layer3.data(), 1, hidden2, net.hidden2, &out);
    return out;
}

// Calls visit once per sound that a SIL entry covers, in list order. The SoundInputs it passes
// carries the running rate, the word class and B_ONC across calls. The syllable variables come
// from the next DBSyll record and the sound variables from the previous, current and following
// phonemes.
void for_each_sound(Syllablelist& syllables, Soundlist& sounds, DBSyllist& features, float rate,
                    const std::function<void(const SoundInputs&)>& visit) {
    const std::vector<Syllableinfo> entries = syllables.entries();
    const int sound_count = sounds.count();
    int word_class = 1;
    int feature = 1;
    std::string previous;  // none yet
    SoundInputs s;
    s.rate = rate;
    // Sound indices are 1-based; an index out of range gives "", which phone_features reads as all
    // zeros.
    auto name_at = [&](int i) -> std::string { return i >= 1 && i <= sound_count ? sounds.get(i)->name : ""; };
    for (const Syllableinfo& e : entries) {
        // A PGR entry also uses up one DBSyll number, so the record counter advances on PGR and
        // SIL entries alike. The group's first sound becomes the previous sound for the next
        // syllable's first sound.
        if (e.kind == "PGR") {
            ++feature;
            if (e.first_sound_index >= 1) previous = name_at(e.first_sound_index);
        } else if (e.kind == "COM") {
            if (starts_with(e.text, "{WordClass:")) {
                // The three characters after the 11-character tag "{WordClass:" give the class,
                // which holds for the rest of the call.
                word_class = word_class_code(e.text.substr(11, 3).c_str());
            } else if (starts_with(e.text, "{Duration:")) {
                // The number after the 10-character tag "{Duration:" is added to the rate for the
                // rest of the call, and the rate is then kept within 0.3 to 5. A rate of 1.0
                // becomes 1.5 with "{Duration:0.5}" and 5 with "{Duration:9}"; text that is no
                // number adds 0.
                const float delta = std::strtof(e.text.c_str() + 10, nullptr);
                if (std::isfinite(delta)) s.rate += delta;
                s.rate = std::min(5.0f, std::max(0.3f, s.rate));
            }
        } else if (e.kind == "SIL") {
            const DBSyll* record = features.get_ptr(feature++);
            static const DBSyll none;
            // A syllable without a record takes the variables of a default-constructed DBSyll.
            const DBSyll& r = record ? *record : none;
            // B_ONC is 3 before the first vowel, 2 on a vowel and 1 after it. For "t a: n" the
            // sounds get 3, 2, 1, because the check at the top of each pass turns the vowel's 2
            // into 1 for the next sound.
            int b_onc = 3;
            // A syllable with no first sound yields nothing, and the loop stops at the first index
            // past the sound list.
            for (int i = 0; i < e.sound_count && e.first_sound_index >= 1; ++i) {
                const int at = e.first_sound_index + i;
                if (at > sound_count) break;
                if (b_onc == 2) b_onc = 1;
                s.sound_index = at;
                s.name = sounds.get(at)->name;
                // The last sound of the list serves as its own following sound.
                const std::string following = at + 1 <= sound_count ? name_at(at + 1) : s.name;
                PhoneFeatures p, c, f;
                phone_features(previous.c_str(), p);
                s.vowel = phone_features(s.name.c_str(), c);
                phone_features(following.c_str(), f);
                if (s.vowel) b_onc = 2;
                s.syllable_sounds = e.sound_count;
                auto& v = s.value;
                for (int n = 0; n < kNetVariableCount; ++n) v[static_cast<size_t>(n)] = DBSyll_variable(r, n);
                v[B_ONC] = b_onc;
                v[B_WORTAR] = word_class;
                v[FL_ARTAR] = f.consonant_type;
                v[FL_GERUN] = f.rounding;
                v[FL_OF_GE] = f.openness;
                v[PL_VO_HI] = p.front_back;
                v[FL_SH_SL] = f.voicing;
                v[FL_VO_HI] = f.front_back;
                v[GERUNDET] = c.rounding;
                v[HOCHTIEF] = c.height;
                v[LANGKURZ] = c.length;
                v[OF_GE] = c.openness;
                v[VOR_HIN] = c.front_back;
                v[SH_SL] = c.voicing;
                v[KONS_ART] = c.consonant_type;
                // PLDISVH counts the sounds to the syllable end, this one included, and PLIDS
                // gives the 1-based position. In a 3-sound syllable the first sound gets 3 and 1,
                // and the last gets 1 and 3.
                v[PLDISVH] = e.sound_count - i;
                v[PLIDS] = i + 1;
                v[PL_ARTAR] = p.consonant_type;
                v[PL_GERUN] = p.rounding;
                v[PL_OF_GE] = p.openness;
                v[PL_SH_SL] = p.voicing;
                visit(s);
                // previous carries across syllable boundaries unless a PGR entry resets it.
                previous = s.name;
            }
        }
    }
}

DurationTreeRecord duration_tree_record(const SoundInputs& s) {
    using R = DurationTreeRecord;
    R r;
    // Classes go into text slots as decimal strings (stress 2 becomes "2"); counts and the accent
    // category go into number slots as floats.
    auto text = [&](R::Slot slot, int value) { r.text[static_cast<size_t>(slot)] = std::to_string(value); };
    auto number = [&](R::Slot slot, int value) { r.number[static_cast<size_t>(slot)] = static_cast<float>(value); };
    number(R::AccentCategory, s.value[ACAT]);
    text(R::NextFullVowel, s.value[FACCE]);
    text(R::Length, s.value[LANGKURZ]);
    text(R::Vowel, s.vowel);
    text(R::ConsonantType, s.value[KONS_ART]);
    text(R::FrontBack, s.value[VOR_HIN]);
    text(R::Openness, s.value[OF_GE]);
    text(R::Rounding, s.value[GERUNDET]);
    text(R::Voicing, s.value[SH_SL]);
    text(R::CodaSonorants, s.value[FOSO]);
    text(R::PhrasePosition, s.value[PHR_POS]);
    number(R::SoundsToSyllableEnd, s.value[PLDISVH]);
    number(R::SoundPosition, s.value[PLIDS]);
    number(R::SyllableSounds, s.syllable_sounds);
    text(R::Stress, s.value[STRESS]);
    return r;
}

// ---------------------------------------------------------------- loading

PhonNet::PhonNet(const char* vowel_list, const char* consonant_list, const char* data_path) {
    // Paths are joined by plain concatenation, so data_path has to end in its own separator. Each
    // early return below leaves the later flags false, and that narrows what usable allows.
    const std::string dir = data_path ? data_path : "";
    const std::string vowel_path = dir + (vowel_list ? vowel_list : "");
    const std::string consonant_path = dir + (consonant_list ? consonant_list : "");
    FILE* vowel_file = counted_fopen(vowel_path.c_str(), "r");
    FILE* consonant_file = counted_fopen(consonant_path.c_str(), "r");
    // With either list missing nothing is read and lists_read stays false, so compute_durations
    // returns -1 for every method.
    if (!vowel_file || !consonant_file) {
        const std::string& missing = !vowel_file ? vowel_path : consonant_path;
        log_printf("Error while opening file %s\n", missing.c_str());
        note_missing_optional_file(missing, "duration methods 1 to 4 (USENET) use the statistics");
        fault = "cannot open " + missing;
        if (vowel_file) counted_fclose(vowel_file);
        if (consonant_file) counted_fclose(consonant_file);
        return;
    }
    bool lists_ok = read_list(vowel_file, vowel_path, true);
    // The order of the && operands reads the consonant list even after the vowel list has failed,
    // so both files get checked; fault keeps only the first message.
    lists_ok = read_list(consonant_file, consonant_path, false) && lists_ok;
    counted_fclose(vowel_file);
    counted_fclose(consonant_file);
    // Set even when a list is faulty; lists_sound then stays false and usable denies every method,
    // which lets compute_durations report it once.
    lists_read = true;
    if (debug_level > 0) {
        const struct {
            const char* heading;
            const std::vector<NetVariable>* vars;
            const char* const* names;
        } summary[] = {{"Eingabeparameter Vokale: ", &vowel_inputs, net_variable_names},
                       {"Eingabeparameter Konsonanten: ", &consonant_inputs, net_variable_names},
                       {"Ausgabeparameter: ", &outputs, net_output_names}};
        for (const auto& s : summary) {
            log_printf("%s", s.heading);
            for (const NetVariable& v : *s.vars)
                log_printf("%s(%f - %f) ", v.number >= 0 ? s.names[v.number] : "?", static_cast<double>(v.min),
                           static_cast<double>(v.max));
            log_printf("\n");
        }
    }
    // The trees are loaded whatever the lists hold; only usable checks them, and only for method
    // 3.
    vowel_tsr = TSR("vokale.tsr", dir.c_str());
    consonant_tsr = TSR("kons.tsr", dir.c_str());
    if (!lists_ok) return;
    lists_sound = true;
    // The networks' input counts are fixed by kTopologies, so lists of any other length cannot
    // feed them.
    if (static_cast<int>(vowel_inputs.size()) != kVowelNetInputs ||
        static_cast<int>(consonant_inputs.size()) != kConsonantNetInputs) {
        fail("the variable lists give " + std::to_string(vowel_inputs.size()) + " vowel and " +
             std::to_string(consonant_inputs.size()) + " consonant inputs; the networks read " +
             std::to_string(kVowelNetInputs) + " and " + std::to_string(kConsonantNetInputs));
        return;
    }
    if (outputs.empty()) {
        fail(vowel_path + " lists no output variable");
        return;
    }
    if (!read_networks(dir + kNetworkFile)) return;
    data_sound = true;
    // Scratch buffers for network_output: the inputs and the two hidden layers, sized for the
    // largest layers in kTopologies.
    input_scratch.resize(kMaxNetInputs);
    unit1.resize(50);
    unit2.resize(20);
}

PhonNet::~PhonNet() = default;

// Keeps only the first message in fault, for the unavailability report, while every message still
// goes to the log and to stderr.
void PhonNet::fail(const std::string& message) {
    if (fault.empty()) fault = message;
    log_printf("PhonNet: %s\n", message.c_str());
    std::fprintf(stderr, "kelvara: duration networks: %s\n", message.c_str());
}

// A line holding "Eingabeparameter:" lists inputs, for the vowel or consonant networks according
// to vowel_file. In the vowel file, a line holding "Ausgabeparameter:" lists outputs, and all
// other lines are skipped. Items have the form NAME (min,max), so "ACAT (0,3)" gives number 1, min
// 0 and max 3. Reading stops after the first line with a fault, and the function then returns
// false.
bool PhonNet::read_list(FILE* f, const std::string& path, bool vowel_file) {
    bool ok = true;
    std::string line;
    int line_no = 0;
    while (ok && read_text_line(f, line)) {
        ++line_no;
        strip_line_end(line);
        if (line.size() > kVariableLineLimit) {
            fail(path + " line " + std::to_string(line_no) + " is longer than " +
                 std::to_string(kVariableLineLimit) + " characters");
            ok = false;
            break;
        }
        if (vowel_file && debug_level > 4) log_printf("%s\n", line.c_str());
        std::vector<NetVariable>* target = nullptr;
        const char* const* names = net_variable_names;
        int name_count = kNetVariableCount;
        size_t limit = kMaxNetInputs;
        size_t colon = line.find("Eingabeparameter:");
        if (colon != std::string::npos) {
            // colon now points at the ':' itself.
            colon += std::strlen("Eingabeparameter");
            target = vowel_file ? &vowel_inputs : &consonant_inputs;
        } else if (vowel_file && (colon = line.find("Ausgabeparameter:")) != std::string::npos) {
            colon += std::strlen("Ausgabeparameter");
            target = &outputs;
            names = net_output_names;
            name_count = 1;
            limit = kMaxNetOutputs;
        }
        if (!target) continue;
        size_t pos = colon + 2;  // the second character after the colon
        while (pos < line.size()) {
            while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
            if (pos >= line.size()) break;
            // The name ends at a blank, tab or '(', so "ACAT(0,3)" and "ACAT (0,3)" both give
            // ACAT.
            const size_t name_end = line.find_first_of(" \t(", pos);
            const std::string name = line.substr(pos, name_end == std::string::npos ? std::string::npos : name_end - pos);
            // Each of '(', ',' and ')' is searched from the one before it; if any is missing the
            // line is faulty.
            const size_t open = line.find('(', pos);
            const size_t comma = open == std::string::npos ? open : line.find(',', open);
            const size_t close = comma == std::string::npos ? comma : line.find(')', comma);
            if (close == std::string::npos) {
                fail(path + " line " + std::to_string(line_no) + ": item " + name + " is not NAME (min,max)");
                ok = false;
                break;
            }
            NetVariable v;
            char* end = nullptr;
            v.min = std::strtof(line.c_str() + open + 1, &end);
            v.max = std::strtof(line.c_str() + comma + 1, &end);
            v.number = find_variable(names, name_count, name.c_str());
            if (v.number < 0) {
                log_printf("Variable %s nicht gefunden\n", name.c_str());
                fail(path + ": unknown variable " + name);
                // An unknown name or a bad range does not stop this line: the item is still
                // appended, with number -1 for an unknown name, and ok ends the reading after the
                // line.
                ok = false;
            }
            if (!std::isfinite(v.min) || !std::isfinite(v.max)) {
                fail(path + ": range of " + name + " is not a pair of numbers");
                ok = false;
            }
            // The limit is checked before the append, so an item past kMaxNetInputs, or
            // kMaxNetOutputs for outputs, is never stored.
            if (target->size() >= limit) {
                fail(path + ": more than " + std::to_string(limit) + (target == &outputs ? " outputs" : " inputs"));
                ok = false;
                break;
            }
            target->push_back(v);
            pos = close + 1;
        }
    }
    return ok;
}

namespace {

// The number at p as strtof reads it (end: behind it, p for none). The
// decimal forms the trainer writes go through from_chars, which rounds as
// strtof does and is several times faster on some 40000 weights; a sign
// '+', hexadecimal and out-of-range numbers are left to strtof.
float read_float(const char* p, const char* line_end, const char*& end) {
    // from_chars does not skip leading whitespace, so the characters strtof would skip are skipped
    // here first.
    const char* q = p;
    while (q < line_end && (*q == ' ' || *q == '\t' || *q == '\n' || *q == '\v' || *q == '\f' || *q == '\r')) ++q;
    float x = 0;
    const auto r = std::from_chars(q, line_end, x);
    // from_chars reads only the "0" of "0x1p3" and stops at the x, so that case goes to strtof
    // from the original p. So do a leading '+', an empty remainder and a range error.
    if (q < line_end && *q != '+' && r.ec == std::errc() && r.ptr != q &&
        (r.ptr == line_end || (*r.ptr != 'x' && *r.ptr != 'X'))) {
        end = r.ptr;
        return x;
    }
    char* e = nullptr;
    x = std::strtof(p, &e);
    end = e;
    return x;
}

}  // namespace

// Reads blocks made of a line "network NAME INPUTS H1 H2 1" followed by H1 lines of INPUTS + 1
// numbers, H2 lines of H1 + 1 and one line of H2 + 1, each line with its bias first. Blank lines
// and lines starting with '#' are skipped. Any fault clears nets, so the networks load completely
// or not at all.
bool PhonNet::read_networks(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        log_printf("Cannot Open %s\n", path.c_str());
        note_missing_optional_file(path, "duration methods 1 and 2 (USENET) use the statistics");
        fault = "cannot open " + path;
        return false;
    }
    std::string line;
    int line_no = 0;
    auto next = [&]() -> bool {
        while (read_text_line(f, line)) {
            ++line_no;
            strip_line_end(line);
            if (!line.empty() && line[0] != '#') return true;
        }
        return false;
    };
    bool ok = true;
    auto refuse = [&](const std::string& m) {
        fail(path + " line " + std::to_string(line_no) + ": " + m);
        ok = false;
    };
    // Reads `units` lines of 1 + sources numbers.
    auto read_layer = [&](std::vector<float>& w, int units, int sources) {
        // Zero-filled first, so a layer cut short by a refusal still has its full size until nets
        // is cleared.
        w.assign(static_cast<size_t>(units) * (static_cast<size_t>(sources) + 1), 0.0f);
        for (int u = 0; u < units && ok; ++u) {
            if (!next()) return refuse("the file ends inside a network");
            const char* p = line.c_str();
            const char* const line_end = p + line.size();
            for (int k = 0; k <= sources; ++k) {
                const char* end = nullptr;
                const float x = read_float(p, line_end, end);
                // end == p means no number was read; an infinite or NaN weight is refused as well.
                if (end == p || !std::isfinite(x))
                    return refuse("expected " + std::to_string(sources + 1) + " numbers, found " + std::to_string(k));
                w[static_cast<size_t>(u) * (static_cast<size_t>(sources) + 1) + static_cast<size_t>(k)] = x;
                p = end;
            }
            while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
            if (*p) return refuse("more than " + std::to_string(sources + 1) + " numbers");
        }
    };
    while (ok && next()) {
        char name[16] = {0};
        int inputs = 0, h1 = 0, h2 = 0, out = 0;
        // %15s keeps the name within the 16-byte buffer.
        if (std::sscanf(line.c_str(), "network %15s %d %d %d %d", name, &inputs, &h1, &h2, &out) != 5) {
            refuse("expected \"network NAME INPUTS HIDDEN HIDDEN OUTPUTS\"");
            break;
        }
        const Topology* t = find_topology(name);
        if (!t) {
            refuse(std::string("unknown network ") + name);
            break;
        }
        // The sizes must equal the row for this name in kTopologies and the output count must be
        // 1, so the weight counts match what evaluate_network reads.
        if (inputs != t->inputs || h1 != t->hidden1 || h2 != t->hidden2 || out != 1) {
            refuse(std::string("network ") + name + " is " + std::to_string(inputs) + "-" + std::to_string(h1) + "-" +
                   std::to_string(h2) + "-" + std::to_string(out) + ", not " + std::to_string(t->inputs) + "-" +
                   std::to_string(t->hidden1) + "-" + std::to_string(t->hidden2) + "-1");
            break;
        }
        // After a duplicate, read_layer reads nothing because ok is false, the network is not
        // stored and the loop ends.
        for (const Network& n : nets)
            if (n.name == name) refuse(std::string("network ") + name + " given twice");
        Network n;
        n.name = name;
        n.inputs = inputs;
        n.hidden1 = h1;
        n.hidden2 = h2;
        read_layer(n.layer1, h1, inputs);
        if (ok) read_layer(n.layer2, h2, h1);
        if (ok) read_layer(n.layer3, 1, h2);
        if (ok) nets.push_back(std::move(n));
    }
    std::fclose(f);
    if (!ok) {
        nets.clear();
        return false;
    }
    // The general networks come first, whatever the file's order.
    for (int g = 1; g >= 0; --g) {
        auto it = std::find_if(nets.begin(), nets.end(), [&](const Network& n) { return n.name == kTopologies[g].name; });
        if (it == nets.end()) {
            fail(path + ": the general network " + kTopologies[g].name + " is missing");
            nets.clear();
            return false;
        }
        std::rotate(nets.begin(), it, it + 1);
    }
    return true;
}

// ---------------------------------------------------------------- evaluation

bool PhonNet::usable(int method) const {
    // Method 4 needs only sound lists, while methods 1 to 3 need the networks. Method 3 also needs
    // well-formed trees that read no more inputs than input_scratch holds. Any other method number
    // passes once the networks are read and gets the general network's value.
    if (!lists_read) return false;
    if (method == 4) return lists_sound;
    if (!data_sound) return false;
    if (method == 3 && (vowel_tsr.malformed() || consonant_tsr.malformed())) return false;
    if (method == 3 && (vowel_tsr.inputs() > kVowelNetInputs || consonant_tsr.inputs() > kConsonantNetInputs))
        return false;
    return true;
}

const Network* PhonNet::per_sound_network(const std::string& name, bool vowel) const {
    // Starts at 2 to skip the general networks. The name must equal the sound name and the network
    // must be of the same kind, so a vowel "a:" finds network "a:" and never a consonant network.
    for (size_t i = 2; i < nets.size(); ++i) {
        const Topology* t = find_topology(nets[i].name);
        if (t && t->vowel == vowel && nets[i].name == name) return &nets[i];
    }
    return nullptr;
}

void PhonNet::input_vector(const SoundInputs& s, bool vowel, std::vector<float>& out) const {
    const std::vector<NetVariable>& list = vowel ? vowel_inputs : consonant_inputs;
    out.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const NetVariable& v = list[i];
        // An unresolved variable, with number -1, is fed as the raw value 1.
        const int raw = v.number >= 0 ? s.value[static_cast<size_t>(v.number)] : 1;
        out[i] = normalize(raw, v.min, v.max);
    }
}

float PhonNet::network_output(const SoundInputs& s, int method) const {
    const bool vowel = s.vowel != 0;
    input_vector(s, vowel, input_scratch);
    const Network& general = nets[vowel ? 0 : 1];
    float out = evaluate_network(general, input_scratch.data(), unit1.data(), unit2.data());
    // Method 3 replaces the general value with the regression tree over the same normalized
    // inputs, unless that tree is empty. Method 2 replaces it with the sound's own network when
    // one exists, and any other method keeps the general value.
    if (method == 3) {
        const TSR& tree = vowel ? vowel_tsr : consonant_tsr;
        if (tree.empty()) {
            log_printf("PhonNet: no %s regression tree, network value %f kept for %s\n", vowel ? "vowel" : "consonant",
                       static_cast<double>(out), s.name.c_str());
        } else {
            out = tree.evaluate(input_scratch.data());
        }
    } else if (method == 2) {
        if (const Network* own = per_sound_network(s.name, vowel))
            out = evaluate_network(*own, input_scratch.data(), unit1.data(), unit2.data());
    }
    return out;
}

int PhonNet::compute_durations(Syllablelist& syllables, Soundlist& sounds, DBSyllist& features, float rate,
                               int method) {
    // -1 leaves the caller's statistics durations in place, and reported limits the notice to one
    // per object.
    if (!lists_read) return -1;
    if (!usable(method)) {
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "kelvara: duration method %d unavailable (%s); statistics durations used\n", method,
                         fault.empty() ? "its data are missing" : fault.c_str());
            log_printf("PhonNet: method %d unavailable, statistics durations used\n", method);
        }
        return -1;
    }
    // Only method 4 can get here with no output listed, and it does not read this range.
    const NetVariable out_range = outputs.empty() ? NetVariable{} : outputs[0];
    for_each_sound(syllables, sounds, features, rate, [&](const SoundInputs& s) {
        float ms;
        if (method == 4) {
            ms = duration_tree(duration_tree_record(s)) * s.rate;
        } else {
            // For example, a network value of 0.25 over 20..220 gives 70, and at rate 1.2 that
            // becomes 84.
            ms = denormalize(network_output(s, method), out_range.min, out_range.max) * s.rate;
        }
        // The cast truncates, so 84.9 becomes 84. NaN and infinity give 0, anything above 60000 is
        // capped, and every result of 14 or less, negative ones included, is raised to 15.
        int d = std::isfinite(ms) ? static_cast<int>(std::min(ms, 60000.0f)) : 0;
        if (d <= 14) d = 15;
        sounds.get(s.sound_index)->duration = d;
    });
    return 1;
}
