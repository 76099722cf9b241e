#include "unit_selection.h"

#include <algorithm>
#include <cstring>

#include "diag.h"
#include "inventory.h"
#include "letters.h"
#include "phonemes.h"
#include "unit_list.h"
#include "unit_text.h"

namespace {

// Syllable beginnings that stand in for an onset the inventory lacks, each
// with its vowel; the rounding of the vowel picks between them.
const char* const initial_cluster_table[] = {
    "pfi:", "pfu:", "skla:", "skle:", "tli:",  "tlu:",  "SplI", "SplO", "pfli:", "pflu:", "spli:", "splo:",
    "pfRi:", "pfrO", "SpRi:", "SpRU", "skRi:", "skRU", "stRI", "stRu:", "StRi:", "StRU", "pnI",  "pnO",
    "tnU",  "pmi:", "pmu:", "tmi:",  "tmu:",  "pvI",   "pvU",  "tvi:", "tvU",   "pjE:",  "pju:",  "kjE:",
    "kjU",  "kSi:", "kSu:", "gnU",   "gnI",   "g0nU",  "g0nI", "SlY",  "vRI",   "vRU",
};

std::string from(const std::string& s, long i) {
    if (i < 0) i = 0;
    return static_cast<size_t>(i) < s.size() ? s.substr(static_cast<size_t>(i)) : std::string();
}

// Symbol of phoneme `position`; empty when the name has fewer.
std::string phoneme_at(const std::string& name, int position) {
    const char* p = name.c_str();
    for (int i = 0; *p; ++i) {
        const char* start = p;
        int code = scan_phoneme(p);
        if (code < 0) break;
        if (i == position) return std::string(start, static_cast<size_t>(p - start));
    }
    return std::string();
}

std::string border_of(const std::string& symbol, bool half) {
    if (symbol.empty()) return symbol;
    std::string b = half ? "&" : "";
    if (is_plosive_start(symbol[0])) b += '_';
    return b + symbol;
}

// The sound letter of a border: past its '&' and '_'.
char border_letter(const std::string& border) {
    size_t i = 0;
    while (i < border.size() && (border[i] == '&' || border[i] == '_')) ++i;
    return at(border, static_cast<long>(i));
}

// The consonants the selection tries a voiceless stand-in for.
bool devoicable(char c) {
    const SymbolStart& s = symbol_start(c);
    return s.fricative || s.voiced_plosive;
}

bool dorsal_fricative(char c) {
    const SymbolStart& s = symbol_start(c);
    return s.voiceless_fricative && s.place == Place::dorsal;
}

// What a coda plosive is followed by when the final unit stops before it.
bool front_voiceless_obstruent(char c) {
    const SymbolStart& s = symbol_start(c);
    return s.voiceless_plosive || (s.voiceless_fricative && s.place != Place::dorsal);
}

// A long or nasal vowel is rounded as a tense one, any other as a lax one.
bool rounded_end(const std::string& text) {
    if (text.empty()) return false;
    const char last = text.back();
    if (last == ':' || last == '~') {
        const SymbolStart& v = symbol_start(at(text, static_cast<long>(text.size()) - 2));
        return v.rounded && v.tense;
    }
    const SymbolStart& v = symbol_start(last);
    return v.rounded && !v.tense;
}

struct InitialSearch;

// The running state of one syllable's selection.
class Selection {
public:
    Selection(Unitlist& list, const std::string& s, int n, int next_sound, const UnitLookup& lookup)
        : list(list), s(s), n(n), lookup(lookup), base(next_sound - count_sounds(s)) {}

    void run();

private:
    std::string find(const std::string& text, char kind) const { return find_unit(lookup, text, kind); }
    // Appends with the first sound at the running offset; the length is the
    // record's sound count unless given. Returns false for a refused unit.
    bool append(const std::string& name, char kind, const std::string& left, const std::string& right,
                float extra = 0, float length = -1);

    bool prefix();
    bool syllabic_consonant();
    bool initial();
    InitialSearch initial_text() const;
    bool search_initial(InitialSearch& q);
    std::string find_without_devoicing(const std::string& rest) const;
    std::string find_voiceless_onset(const std::string& rest, int& F) const;
    std::string find_oral_vowel(const std::string& rest);
    std::string find_long_vowel_for_glide(InitialSearch& q, const std::string& rest) const;
    bool append_initial(const InitialSearch& q, int glottal);
    void append_emergency_halves(char d);
    bool final_unit();
    void suffixes();

    Unitlist& list;
    std::string s;
    int n;
    const UnitLookup& lookup;
    int base;
    float t = 0;
    std::string last_name;  // name of the unit appended last
    int G = 0;              // the syllabic-consonant unit was missing
    int J = 0;              // the final unit stops before its last consonant
    int K = 0;              // the final unit's vowel length was changed (+1 added, -1 dropped)
    int N = 0;              // the nasal vowel was replaced in the initial unit
};

bool Selection::append(const std::string& name, char kind, const std::string& left, const std::string& right,
                       float extra, float length) {
    if (name.size() > kUnitinfoNameMax || left.size() > kBorderMax || right.size() > kBorderMax) {
        syndata_error("Build_sce", "unit name or border too long", kErrorNotFound);
        return false;
    }
    Unitinfo u;
    u.name = name;
    u.kind = kind;
    u.left_border = left;
    u.right_border = right;
    u.first_sound = static_cast<int>(static_cast<float>(base) + t + extra);
    u.length = length < 0 ? unit_sound_count(u) : length;
    list.append(u);
    t += u.length + extra;
    last_name = name;
    return true;
}

void Selection::run() {
    if (debug_level > 1) log_printf("sce: %s with sk %d\n", s.c_str(), n);
    if (s.empty()) return;
    if (s.size() > kSyllableStringMax) {
        syndata_error("Build_sce", "Syllable nucleus string too long", kErrorNotFound);
        return;
    }
    if (n < 0 || static_cast<size_t>(n) >= s.size()) {
        log_printf("Build_sce: no nucleus in %s, no units\n", s.c_str());
        return;
    }
    if (!prefix() && !syllabic_consonant()) {
        if (!initial() || !final_unit()) return;
    }
    suffixes();
}

// A be-, ge- or de- syllable as one unit. True when it was appended.
bool Selection::prefix() {
    if (s[static_cast<size_t>(n)] != '@' || at(s, n + 1) == '\0') return false;
    int w = 0;
    if (n > 0 && symbol_start(s[static_cast<size_t>(n - 1)]).voiced_plosive)
        w = 1;
    else if (n > 1 && (s.compare(static_cast<size_t>(n - 2), 2, "b0") == 0 || s.compare(static_cast<size_t>(n - 2), 2, "g0") == 0))
        w = 2;
    if (w == 0) return false;
    std::string Z = from(s, n - w);
    int F = 0;
    std::string name = find(Z, 'p');
    if (name.empty()) {
        const size_t i = static_cast<size_t>(w + 1);  // the character after the schwa; s[n + 1] exists
        const char keep = Z[i];
        Z[i] = voiceless_class(keep);
        F = 1;
        name = find(Z, 'p');
        Z[i] = keep;
    }
    if (name.empty()) {
        syndata_error("build_sce", "unit 'p' not found", kErrorNoStandIn);
        log_printf("%s %s\n", s.c_str(), Z.c_str());
        return false;
    }
    t = static_cast<float>(count_sounds(s.substr(0, static_cast<size_t>(n - w))));
    if (!append(name, 'p', first_sound(name, 0, false), last_sound(name, F, false))) return false;
    if (debug_level > 1) log_printf("ui: %s %c as vs\n", name.c_str(), 'p');
    return true;
}

// A syllabic consonant with what precedes it as one unit. True when it was
// appended; otherwise the syllable goes on with a schwa nucleus.
bool Selection::syllabic_consonant() {
    if (s[static_cast<size_t>(n)] != '=' || at(s, n + 1) == '6') return false;
    const long len = static_cast<long>(s.size());
    std::string Z = s;
    int J1 = 0;
    if (at(s, n - 1) == 'S' && at(s, n - 2) != 't') {
        Z.insert(static_cast<size_t>(n - 1), 1, 't');
        J1 = 1;
    }
    long i = n;
    while (i < len && !devoicable(Z[static_cast<size_t>(i)])) ++i;
    const char u = i < len ? Z[static_cast<size_t>(i)] : '\0';
    for (long w = 0; w <= len; ++w) {
        if (i < len) Z[static_cast<size_t>(i)] = u;
        int F = 0;
        std::string name = find(from(Z, w), 'l');
        if (name.empty() && at(Z, w + 1) == '0') name = find(std::string(1, at(Z, w)) + from(Z, w + 2), 'l');
        if (i < len) {
            Z[static_cast<size_t>(i)] = voiceless_class(u);
            std::string devoiced = find(from(Z, w), 'l');
            if (devoiced.size() > name.size()) {
                name = devoiced;
                F = 1;
            }
        }
        if (!name.empty() && name[0] != '=') {
            if (i < len) Z[static_cast<size_t>(i)] = u;
            t = static_cast<float>(count_sounds(Z.substr(0, static_cast<size_t>(w))));
            if (!append(name, 'l', first_sound(name, J1, false), last_sound(name, F, false))) return false;
            if (debug_level > 1) log_printf("ui: %s %c as slk\n", name.c_str(), 'l');
            return true;
        }
    }
    if (i < len) Z[static_cast<size_t>(i)] = u;
    log_printf("Warning in Build_sce: unit 'l' not found ");
    log_printf("%s %s\n", s.c_str(), Z.c_str());
    G = 1;
    s[static_cast<size_t>(n)] = '@';
    return false;
}

// The search for the initial demisyllable: its text and what the search found.
struct InitialSearch {
    std::string Z;  // onset and nucleus, as the inventory names them
    int B = 0;      // Z starts with a glottal stop standing for a missing onset
    int V = 0;      // the syllable starts with '6', which the glottal stop replaces
    long w = 0;     // start of the text found in Z
    int F = 0;      // the found unit starts one sound earlier than asked (devoiced onset)
    int D = 0;      // the glide was replaced by a long vowel: two half units follow
    char d = '\0';  // that vowel
    bool from_glottal_copy = false;
    std::string name;
};

// Onset and nucleus. False when no unit was found (reported).
bool Selection::initial() {
    InitialSearch q = initial_text();
    const int glottal = q.B;  // Z starts with a glottal stop that is no sound of the sentence
    if (!search_initial(q)) {
        syndata_error("Build_sce", "unit 'a' not found", kErrorNotFound);
        return false;
    }
    if (!append_initial(q, glottal)) return false;
    if (q.D && q.d != '\0') append_emergency_halves(q.d);
    return true;
}

InitialSearch Selection::initial_text() const {
    InitialSearch q;
    std::string& Z = q.Z;
    if (is_vowel_start(s[0])) {
        Z = "?" + s;
        q.B = 1;
    } else if (s[0] == '6' && n == 1) {
        Z = "?" + s.substr(1);
        q.B = 1;
        q.V = 1;
    } else {
        Z = s;
    }
    if (debug_level > 1) log_printf("ahs: %s\n", Z.c_str());
    // The nucleus as the inventory holds it: tense vowels long, no second
    // vowel of a diphthong.
    const size_t p = static_cast<size_t>(n + q.B - q.V);
    const char c = Z[p];
    const char next = at(Z, static_cast<long>(p) + 1);
    if (symbol_start(c).tense || (one_of(c, "Ea") && next != '~')) {
        Z.resize(p + 1);
        Z += ':';
    } else if ((c == '9' && next == ':') || (c == 'O' && (next == 'Y' || next == ':'))) {
        Z.erase(p + 1, 1);
    }
    const char after = at(Z, static_cast<long>(p) + 1);
    const bool keep = after == ':' || after == '~' || (after == '6' && c == '=');
    Z.resize(p + 1 + (keep ? 1 : 0));
    return q;
}

// From each start in Z in turn, the unit itself or one of its repairs.
bool Selection::search_initial(InitialSearch& q) {
    const long zlen = static_cast<long>(q.Z.size());
    for (q.w = 0; q.w <= n + 2 && q.w < zlen; ++q.w) {
        q.F = 0;
        const std::string rest = from(q.Z, q.w);
        q.name = find(rest, 'a');
        if (q.name.empty()) q.name = find_without_devoicing(rest);
        if (q.name.empty()) q.name = find_voiceless_onset(rest, q.F);
        if (q.name.empty() && q.Z.find('~') != std::string::npos && rest.size() <= 3) q.name = find_oral_vowel(rest);
        if (q.name.empty() && q.Z.find('<') != std::string::npos) q.name = find_long_vowel_for_glide(q, rest);
        if (!q.name.empty()) return true;
    }
    return false;
}

// The text without the devoicing marks behind its first two characters.
std::string Selection::find_without_devoicing(const std::string& rest) const {
    std::string copy = rest.substr(0, 2);
    for (size_t k = 2; k < rest.size(); ++k)
        if (rest[k] != '0') copy += rest[k];
    return copy != rest ? find(copy, 'a') : std::string();
}

// A devoiced onset as the voiceless cluster that sounds like it; F = 1 after the try.
std::string Selection::find_voiceless_onset(const std::string& rest, int& F) const {
    static const char* const devoiced[][2] = {{"z0", "ts"}, {"v0", "Sv"}, {"j0", "tj"}, {"l0", "kl"}, {"R0", "tR"}};
    if (rest[0] == 's') {
        F = 1;
        return find("t" + rest, 'a');
    }
    for (const auto& r : devoiced)
        if (rest.compare(0, 2, r[0]) == 0) {
            F = 1;
            return find(r[1] + rest.substr(2), 'a');
        }
    return std::string();
}

// A nasal vowel as its oral counterpart.
std::string Selection::find_oral_vowel(const std::string& rest) {
    std::string copy = rest;
    const size_t k = copy.find('~');
    if (k != std::string::npos) {
        if (k > 0 && (copy[k - 1] == 'a' || copy[k - 1] == 'E'))
            copy[k] = ':';
        else
            copy.erase(k, 1);
    }
    N = 1;
    return find(copy, 'a');
}

// A glide ('<') as the long vowel it begins with.
std::string Selection::find_long_vowel_for_glide(InitialSearch& q, const std::string& rest) const {
    std::string copy = rest;
    size_t place = copy.find('<');
    if (place == std::string::npos) {
        // The '<' stands just before w: start two back, with a glottal stop.
        if (q.w < 2) return std::string();
        copy = from(q.Z, q.w - 2);
        copy[0] = '?';
        q.B = 1;
        place = 1;
        q.from_glottal_copy = true;
    }
    q.D = 1;
    q.d = at(q.Z, static_cast<long>(q.Z.find('<')) + 1);
    if (q.d == 'o' || q.d == 'u' || q.d == 'i') {
        if (copy.size() < place + 2) copy.resize(place + 2);
        copy[place] = q.d;
        copy[place + 1] = ':';
    }
    std::string name = find(copy, 'a');
    if (name.empty()) q.from_glottal_copy = false;
    return name;
}

// The found unit, behind the cluster unit that stands in for an onset it lacks.
bool Selection::append_initial(const InitialSearch& q, int glottal) {
    const std::string& name = q.name;
    const long w = q.w;
    // A unit found from a later start does not hold the glottal stop that
    // stands for the missing onset, nor does that stop count as a sound.
    const int skip = w == 0 || q.from_glottal_copy ? q.B : 0;
    const float vowel_shift = w == 0 ? static_cast<float>(q.V) : 0.0f;
    t = static_cast<float>(count_sounds(q.Z.substr(0, static_cast<size_t>(w))) - (w > 0 && glottal && !q.V ? 1 : 0));
    std::string left = first_sound(name, q.F + skip, false);
    if (w > 0 && static_cast<size_t>(q.F) < name.size()) {
        if (const char* entry = find_cluster_unit(q.Z, name[static_cast<size_t>(q.F)])) {
            std::string cluster = find(entry, 'a');
            if (!cluster.empty()) {
                const std::string cleft = first_sound(cluster, 0, false);
                t -= (!cleft.empty() && cleft[0] == '_') ? 2.0f : 1.0f;
                if (append(cluster, 'a', cleft, last_sound(cluster, 2, true))) {
                    left = last_sound(cluster, 2, true);
                    if (debug_level > 1) log_printf("ui: %s %c as prefix\n", cluster.c_str(), 'a');
                }
            }
        }
    }
    const int first = static_cast<int>(static_cast<float>(base) + t + vowel_shift);
    if (!append(name, 'a', left, last_sound(name, 1, true), vowel_shift)) return false;
    if (debug_level > 1) log_printf("ui: %s %c %d as ahs\n", name.c_str(), 'a', first);
    return true;
}

// The long vowel's second half and the nucleus after a glottal stop, half a sound each.
void Selection::append_emergency_halves(char d) {
    const std::string half = std::string(1, d) + ":";
    append(half, 'e', "&" + half, "-", 0, 0.5f);
    const char nucleus = s[static_cast<size_t>(n)];
    std::string glottal = std::string("?") + nucleus;
    if (symbol_start(nucleus).tense || one_of(nucleus, "aE"))
        glottal += ':';
    else if (nucleus == '=' && at(s, n + 1) != '\0')
        glottal += at(s, n + 1);
    append(glottal, 'a', glottal.substr(1), "&" + glottal.substr(1), 0, 0.5f);
    if (debug_level > 1) log_printf("ui: %s %c as notloesung2\n", glottal.c_str(), 'a');
}

// Nucleus and coda. False when no unit was found (reported).
bool Selection::final_unit() {
    const char c = s[static_cast<size_t>(n)];
    const char next = at(s, n + 1);
    std::string I;
    if (symbol_start(c).tense && next != ':') {
        I = std::string(1, c) + ":" + from(s, n + 1);
        K = 1;
    } else if (one_of(c, "O9") && next == ':') {
        I = std::string(1, c) + from(s, n + 2);
        K = -1;
    } else {
        I = from(s, n);
    }
    size_t j = 0;
    // 'C' and 'x' only after a sonorant.
    while (j < I.size() && !(devoicable(I[j]) && !dorsal_fricative(I[j])) &&
           !(dorsal_fricative(I[j]) && j > 0 && one_of(I[j - 1], "lnmN6")))
        ++j;
    if (N && I.size() >= 2) {
        if (I[0] == 'a' || I[0] == 'E')
            I[1] = ':';
        else
            I.erase(1, 1);
    }
    int F = 0;
    std::string name = find(I, 'e');
    if (j < I.size()) {
        const char keep = I[j];
        I[j] = voiceless_class(keep);
        std::string devoiced = find(I, 'e');
        if (devoiced.size() > name.size()) {
            name = devoiced;
            F = 1;
        }
        I[j] = keep;
    }
    if (name.empty()) {
        syndata_error("Build_sce", "unit 'e' not found", kErrorNotFound);
        return false;
    }
    J = 0;
    if (F == 0 && symbol_start(name.back()).voiceless_plosive && I.size() >= 2) {
        size_t w = 0;
        while (w < I.size() && !symbol_start(I[w]).voiceless_plosive) ++w;
        if (w < I.size() - 1 && w <= name.size() - 1 && front_voiceless_obstruent(I[w + 1]) &&
            I[w + 1] != I[w])
            J = 1;
    }
    // An initial unit found only in part ends before the nucleus; the final
    // unit still starts in the nucleus, and the alignment fills what lies
    // between them.
    const float nucleus_middle = static_cast<float>(count_sounds(s.substr(0, static_cast<size_t>(n)))) + 0.5f;
    if (t < nucleus_middle) t = nucleus_middle;
    Unitinfo probe;
    probe.name = name;
    probe.left_border = first_sound(name, 0, true);
    probe.right_border = last_sound(name, F + J, false);
    const int first = static_cast<int>(static_cast<float>(base) + t);
    // Without its syllabic-consonant unit the syllable has one sound less,
    // but a final unit never covers less than nothing.
    const float length = std::max(0.0f, unit_sound_count(probe) - static_cast<float>(G));
    if (!append(name, 'e', probe.left_border, probe.right_border, 0, length)) return false;
    if (debug_level > 1) log_printf("ui: %s %c %d as ehs\n", name.c_str(), 'e', first);
    return true;
}

// Coda consonants that the last unit does not cover, each after the class
// letter of the vowel.
void Selection::suffixes() {
    const char nucleus = s[static_cast<size_t>(n)];
    const size_t k = last_name.find(nucleus);
    if (k == std::string::npos) {
        log_printf("Build_sce: %s holds no nucleus %c, no suffix units\n", last_name.c_str(), nucleus);
        return;
    }
    const std::string from_nucleus = last_name.substr(k);
    const std::string rest = from(s, n);
    long w = 0;
    while (static_cast<size_t>(w) < from_nucleus.size() && static_cast<size_t>(w) < rest.size() &&
           from_nucleus[static_cast<size_t>(w)] == rest[static_cast<size_t>(w)])
        ++w;
    w -= J;
    if (K == -1) w += 1;
    if (debug_level > 1)
        log_printf("Suffixsearch sf %s s[sk] %s i %ld pref %d nl4 %d\n", from_nucleus.c_str(), rest.c_str(), w, J, K);
    const long len = static_cast<long>(s.size());
    while (n + w < len) {
        char cls = symbol_start(nucleus).unrounded && at(s, n + 1) != 'U' ? 'E' : 'U';
        std::string I = std::string(1, cls) + from(s, n + w);
        if (cls == 'U' && at(I, 1) == 'C') I[0] = '9';
        if (cls == 'E' && at(I, 1) == 'x') I[0] = 'a';
        std::string name = find(I, 's');
        std::string right;
        long step = 0;
        const char* how = "";
        if (!name.empty()) {
            const size_t m = name.size();
            std::string longer;
            if (m < I.size()) {
                std::string devoiced = I;
                devoiced[m] = voiceless_class(devoiced[m]);
                longer = find(devoiced, 's');
            }
            if (longer.size() > m) {
                name = longer;
                right = last_sound(name, 1, false);
                step = static_cast<long>(name.size()) - 2;
                how = "sfx3";
            } else {
                right = "-";
                step = static_cast<long>(m) - 1;
                how = "sfx4";
            }
        } else if (I.size() == 2 && dorsal_fricative(I[1])) {
            name = find(I + "t", 's');
            if (name.empty()) break;
            right = last_sound(name, 1, false);
            step = static_cast<long>(name.size()) - 2;
            how = "sfx1";
        } else if (I.size() == 2 || front_voiceless_obstruent(at(I, 2))) {
            if (I.size() > 2) I[2] = voiceless_class(I[2]);
            name = find(I, 's');
            if (name.empty()) break;
            right = last_sound(name, 1, false);
            step = static_cast<long>(name.size()) - 2;
            how = "sfx2";
        } else {
            break;
        }
        // A unit that covers no further consonant would repeat for ever.
        if (step <= 0) {
            log_printf("Build_sce: suffix unit %s covers nothing of %s\n", name.c_str(), I.c_str());
            break;
        }
        if (!append(name, 's', first_sound(name, 1, false), right)) break;
        if (debug_level > 1) log_printf("ui: %s %c as %s\n", name.c_str(), 's', how);
        w += step;
    }
}

}  // namespace

UnitLookup inventory_lookup(const Inventory& inventory) {
    const Unitindexlist& index = inventory.index();
    return [&index](const std::string& text, char kind) {
        Unitindexentry e = index.get(text.c_str(), kind);
        return e.found() ? e.name : std::string();
    };
}

std::string find_unit(const UnitLookup& lookup, const std::string& text, char kind) {
    // An index name holds at most kUnitNameMax characters, so a longer text
    // finds what its leading part finds.
    if (text.empty()) return std::string();
    return lookup(text.size() > kUnitNameMax ? text.substr(0, kUnitNameMax) : text, kind);
}

void Build_sce(Unitlist& list, const std::string& syllable, int nucleus, int next_sound, const UnitLookup& lookup) {
    Selection(list, syllable, nucleus, next_sound, lookup).run();
}

void Build_sce(Unitlist& list, const std::string& syllable, int nucleus, int next_sound, Inventory& inventory) {
    Build_sce(list, syllable, nucleus, next_sound, inventory_lookup(inventory));
}

namespace {

// The plosive made at a consonant's place: the voiceless and the voiced one.
char plosive_at(char c, const char (&plosives)[3]) {
    switch (symbol_start(c).place) {
    case Place::labial: return plosives[0];
    case Place::coronal: return plosives[1];
    case Place::dorsal: return plosives[2];
    case Place::none: break;
    }
    return c;
}

}  // namespace

char voiceless_class(char c) { return plosive_at(c, {'p', 't', 'k'}); }
char voiced_class(char c) { return plosive_at(c, {'b', 'd', 'g'}); }

int consonant_index(char c) {
    static const char order[] = "bdgptkvzZjfsSCxmnNlRh6X";
    if (c == '\0') return -1;
    const char* p = std::strchr(order, c);
    return p ? static_cast<int>(p - order) : -1;
}

int count_phonemes(const std::string& text) {
    const char* p = text.c_str();
    int count = 0;
    while (*p && scan_phoneme(p) >= 0) ++count;
    return count;
}

int count_sounds(const std::string& text) {
    int plosives = 0;
    for (char c : text)
        if (is_plosive_start(c)) ++plosives;
    return count_phonemes(text) + plosives;
}

std::string first_sound(const std::string& name, int position, bool half) {
    std::string b = border_of(phoneme_at(name, position), half);
    if (debug_level > 2) log_printf("First Sound is %s\n", b.c_str());
    return b;
}

std::string last_sound(const std::string& name, int count, bool half) {
    std::string b = count == 0 ? std::string("-") : border_of(phoneme_at(name, count_phonemes(name) - count), half);
    if (debug_level > 2) log_printf("Last Sound is %s\n", b.c_str());
    return b;
}

float unit_sound_count(const Unitinfo& unit) {
    const char L = at(unit.left_border, 0);
    const char R = at(unit.right_border, 0);
    const char left = border_letter(unit.left_border);
    size_t start = 0;
    while (start < 10 && start < unit.name.size() && unit.name[start] != left) ++start;
    if (left == '\0' || start >= 10 || start >= unit.name.size()) {
        log_printf("unit_sound_count: left border %s not in unit %s\n", unit.left_border.c_str(), unit.name.c_str());
        return 0;
    }
    std::string copy = unit.name.substr(start);
    if (R != '-') {
        const char right = border_letter(unit.right_border);
        const size_t cut = right == '\0' ? std::string::npos : copy.rfind(right);
        if (cut == std::string::npos) {
            log_printf("unit_sound_count: right border %s not in unit %s\n", unit.right_border.c_str(),
                       unit.name.c_str());
            return 0;
        }
        copy.resize(cut);
    }
    float length = static_cast<float>(count_sounds(copy));
    if (R == '&') length += 0.5f;
    if (L == '&') length -= 0.5f;
    return length;
}

int count_sounds_to(const std::string& name, const std::string& border) {
    const char letter = border_letter(border);
    const size_t target = letter == '\0' ? std::string::npos : name.find(letter);
    const char* p = name.c_str();
    int count = 0;
    while (*p && static_cast<size_t>(p - name.c_str()) < target && scan_phoneme(p) >= 0) ++count;
    return count;
}

const char* find_cluster_unit(const std::string& syllable, char consonant) {
    std::string copy;
    for (char c : syllable)
        if (c != '0') copy += c;
    const size_t found = consonant == '\0' ? std::string::npos : copy.rfind(consonant);
    // The cluster starts one character before the consonant; at the very
    // start there is nothing before it to stand in for.
    if (found == std::string::npos || found == 0) return nullptr;
    const size_t start = found - 1;
    const bool rounded = rounded_end(copy);
    const char last = copy.back();
    copy.resize(copy.size() - ((last == ':' || last == '~') && copy.size() >= 2 ? 2 : 1));
    if (start >= copy.size()) return nullptr;
    const std::string cluster = copy.substr(start);
    const char* other = nullptr;
    for (const char* entry : initial_cluster_table) {
        const size_t length = std::strlen(entry);
        if (std::strstr(entry, cluster.c_str()) == nullptr || cluster.size() >= length ||
            !symbol_start(entry[cluster.size()]).full_vowel)
            continue;
        if (rounded_end(entry) == rounded) return entry;
        other = entry;
    }
    return other;
}
