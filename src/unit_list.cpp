/*
 * Builds a sentence's unit list and then hands it out one unit at a time. Build runs the phases in
 * a fixed order. select_syllables feeds each syllable string to Build_sce, which appends to the
 * linked list. A vector copy then passes through Fill_Unit, transition_units, merge_glottal_schwa
 * and consonant_units before assign writes it back. Units number only sounds of non-zero duration,
 * and UnitSounds turns those numbers into sound records. next_unit then takes units off at the
 * cursor, reading levels and accent from their sounds through a UnitSounds cached per Soundlist
 * and count.
 */
#include "unit_list.h"

#include <cstring>

#include "alignment.h"
#include "diag.h"
#include "inventory.h"
#include "phonemes.h"
#include "sentence_lists.h"
#include "unit_text.h"

namespace {

void print_units(const std::vector<Unitinfo>& units, FILE* out) {
    if (!out) return;
    for (const Unitinfo& u : units)
        std::fprintf(out, "%c %7s %5s %5s %5.1f %5d\n", u.kind, u.name.c_str(), u.left_border.c_str(),
                     u.right_border.c_str(), static_cast<double>(u.length), u.first_sound);
}

void dump(const std::vector<Unitinfo>& units) {
    if (debug_level > 2 && log_file) print_units(units, log_file);
}

// Kind 'P' is the case next_unit treats as a pause: one whole sound with '|' borders.
Unitinfo pause_unit(int first_sound) {
    Unitinfo u;
    u.name = "PAU";
    u.kind = 'P';
    u.length = 1.0f;
    u.left_border = "|";
    u.right_border = "|";
    u.first_sound = first_sound;
    return u;
}

// The syllable phase: each syllable string to Build_sce, a pause unit per
// pause.
bool select_syllables(Unitlist& list, Soundlist& sounds, const UnitLookup& lookup) {
    std::string s;
    // n is the index in s of the open syllable's nucleus, -1 until a vowel arrives; k counts only
    // sounds of non-zero duration, matching UnitSounds' numbering.
    int n = -1;
    int k = 0;
    for (int i = 1; i <= sounds.count(); ++i) {
        const Soundinfo& sound = *sounds.get(i);
        if (sound.duration == 0) continue;
        ++k;
        const std::string& name = sound.name;
        if (name == "pau") {
            // The pause's own number k is the closed syllable's next_sound, and the pause unit
            // starts there.
            Build_sce(list, s, n, k, lookup);
            s.clear();
            n = -1;
            list.append(pause_unit(k));
            continue;
        }
        if (is_vowel_start(at(name, 0))) {
            if (n >= 0) {
                // A second vowel closes the syllable, and s keeps what follows the old nucleus as
                // the new onset: with s = "ta:lt" and n = 1, after is 2 and s[2] is ':', so three
                // characters go, leaving "lt", and n becomes 2, the new vowel's index.
                Build_sce(list, s, n, k, lookup);
                const size_t after = static_cast<size_t>(n) + 1;
                s.erase(0, after + (one_of(at(s, after), ":IUY~6") ? 1 : 0));
            }
            n = static_cast<int>(s.size());
        } else if (at(name, 0) == '_') {
            // Such a sound joins no syllable string but was already counted in k.
            continue;
        }
        if (s.size() + name.size() > kSyllableStringMax) {
            // A run of sounds longer than any syllable (spelled-out letters
            // of an address) is taken in pieces, as if a pause stood there,
            // rather than losing the sentence.
            syndata_error("Build", "Syllable nucleus string too long", kErrorSkipped);
            Build_sce(list, s, n, k, lookup);
            s.clear();
            // The new string is empty, so a vowel sound becomes the nucleus at index 0.
            n = is_vowel_start(at(name, 0)) ? 0 : -1;
            if (name.size() > kSyllableStringMax) continue;
        }
        s += name;
    }
    // A list that does not end with a pause still gets its last syllable.
    if (!s.empty()) Build_sce(list, s, n, k + 1, lookup);
    return true;
}

// Glottal-onset units after a unit that a transition unit can join.
void transition_units(std::vector<Unitinfo>& u, const UnitLookup& lookup) {
    // After an erase the merged unit moves to i - 1, so i is not advanced. The first failed lookup
    // ends the phase, leaving later glottal units as they are.
    for (size_t i = 1; i < u.size();) {
        Unitinfo& p = u[i - 1];
        Unitinfo& c = u[i];
        if (at(c.name, 0) == '?' && at(c.left_border, 0) != '?') {
            const std::string name = find_unit(lookup, p.name + c.left_border, 'v');
            if (name.empty()) return;
            c.name = name;
            c.kind = 'v';
            c.left_border = p.left_border;
            c.length = 1.0f;
            c.first_sound -= 1;
            u.erase(u.begin() + static_cast<long>(i - 1));
            continue;
        }
        ++i;
    }
}

void merge_glottal_schwa(std::vector<Unitinfo>& u) {
    for (size_t i = 1; i < u.size();) {
        // The dropped unit's sounds go to the next unit, which grows by half a sound and now
        // starts at the schwa.
        if (u[i - 1].name.compare(0, 2, "?@") == 0) {
            u[i].length += 0.5f;
            u[i].left_border = "@";
            u.erase(u.begin() + static_cast<long>(i - 1));
            continue;
        }
        ++i;
    }
}

void consonant_units(std::vector<Unitinfo>& u, const UnitSounds& sounds, const UnitLookup& lookup) {
    for (size_t i = 1; i < u.size(); ++i) {
        Unitinfo& p = u[i - 1];
        Unitinfo& c = u[i];
        // Half-sound units, such as emergency halves, get no consonant unit after them.
        if (p.length == 0.5f) continue;
        // After a unit that starts at a sound's beginning (a pause, an
        // initial or a suffix unit) this is c's own first sound, which
        // joins no consonant to it.
        const int k = trunc_int(static_cast<float>(p.first_sound) + p.length);
        // For example, p with first sound 3 and length 2.5 gives k = 5. If c starts at 6, the new
        // unit joins sound 5 to c's left border, starts at 5, and p and c each give up half a
        // sound.
        if (k == c.first_sound) continue;
        const Soundinfo& after = sounds.at(k);
        const std::string name = find_unit(lookup, after.name + c.left_border, 'k');
        if (name.empty() || is_plosive_start(name[0])) continue;
        Unitinfo U;
        U.name = name;
        U.kind = 'k';
        U.left_border = first_sound(name, 0, true);
        U.right_border = last_sound(name, 1, true);
        U.first_sound = c.first_sound - 1;
        U.length = 1.0f;
        c.length -= 0.5f;
        p.length -= 0.5f;
        c.left_border = U.right_border;
        // A unit whose name ends in a syllabic consonant gets an "&=" right border instead.
        const bool syllabic = p.name.size() >= 2 && p.name[p.name.size() - 2] == '=';
        p.right_border = syllabic ? std::string("&=") + at(U.left_border, 1) : U.left_border;
        u.insert(u.begin() + static_cast<long>(i), U);
        ++i;  // the next pair starts with c
    }
}

}  // namespace

// ---------------------------------------------------------------- UnitSounds

UnitSounds::UnitSounds(Soundlist& list) : source(&list), source_count(list.count()), end(&list.dflt) {
    // Only pointers to non-zero-duration sounds are kept, in order, so unit sound k is sounds[k -
    // 1]. The source and its count let made_for notice a different or resized list.
    for (int i = 1; i <= list.count(); ++i) {
        const Soundinfo* s = list.get(i);
        if (s->duration != 0) sounds.push_back(s);
    }
}

const Soundinfo& UnitSounds::at(int k) const {
    if (k < 1 || k > count()) return *end;
    return *sounds[static_cast<size_t>(k - 1)];
}

bool UnitSounds::made_for(const Soundlist& list) const { return source == &list && source_count == list.count(); }

// ---------------------------------------------------------------- Unitlist

Unitlist::Unitlist() {
    // A unit whose first_sound equals this -1 marks where next_unit stops.
    dflt.first_sound = -1;
    dflt.length = 0;
}

Unitlist::~Unitlist() = default;

Unitinfo* Unitlist::current() {
    if (cur == head) reset();
    if (!cur || cur == head) return nullptr;
    return &cur->value;
}

void Unitlist::print(FILE* out) { print_units(units(), out); }

std::vector<Unitinfo> Unitlist::units() const {
    std::vector<Unitinfo> v;
    // head is a sentinel; the units start after it.
    for (Node* n = head->next; n; n = n->next) v.push_back(n->value);
    return v;
}

void Unitlist::assign(const std::vector<Unitinfo>& v) {
    clear();
    for (const Unitinfo& u : v) append(u);
    // The cursor is reset because next_unit reads from it.
    reset();
}

const UnitSounds& Unitlist::sounds_of(Soundlist& sounds) {
    if (!sound_map || !sound_map->made_for(sounds)) sound_map = std::make_unique<UnitSounds>(sounds);
    return *sound_map;
}

Unitspec Unitlist::next_unit(Soundlist& sounds) {
    Unitspec unit_spec;
    Unitinfo* u = current();
    // In these early returns the unit stays on the list and kind stays 'x'.
    if (!u || u->first_sound == dflt.first_sound) return unit_spec;
    const UnitSounds& snd = sounds_of(sounds);
    if (u->first_sound < 1 || u->first_sound > snd.count()) return unit_spec;
    const Soundinfo& first = snd.at(u->first_sound);
    unit_spec.name = u->name;
    unit_spec.kind = u->kind;
    if (u->kind == 'P') {
        const int L = first.level;
        unit_spec.duration = static_cast<float>(first.duration);
        unit_spec.left_level = 0;
        unit_spec.right_level = 0;
        // Levels beyond ±2 are halved toward zero, so 5 gives accent 2 and -5 gives -2, with two
        // smoothing steps.
        if (L > 2 || L < -2) {
            unit_spec.accent = L / 2;
            unit_spec.smoothing_count = 2;
        } else {
            unit_spec.accent = L;
        }
    } else {
        unit_spec.duration = 1.0f;
        unit_spec.left_border = u->left_border;
        unit_spec.right_border = u->right_border;
        const std::string& r = u->right_border;
        // The '2' goes on when both borders are the same: a unit with "_t" at both ends gets right
        // border "_t2".
        if (r == u->left_border || (at(r, 1) != '\0' && at(r, 1) == at(u->name, 0) && at(u->name, 1) != '0'))
            unit_spec.right_border += '2';
        unit_spec.smoothing_count = at(r, 0) == '&' ? 1 : 0;
        unit_spec.left_level = at(u->left_border, 0) == '&' ? static_cast<float>(first.level) : -1.0f;
        // A half right border takes the level of the sound where the unit ends: first sound 4 and
        // length 2.5 read sound 6.
        unit_spec.right_level =
            at(r, 0) == '&' ? static_cast<float>(snd.at(trunc_int(static_cast<float>(u->first_sound) + u->length)).level)
                            : -1.0f;
        if (unit_spec.left_level == -1.0f && unit_spec.right_level == -1.0f) {
            // A unit with a stressed schwa or syllabic consonant: its level
            // travels as a negative left level.
            for (char mark : {'@', '='}) {
                if (u->name.find(mark) == std::string::npos) continue;
                int k = u->first_sound;
                // The scan is bounded by the unit's end and by the sound count. If both marks
                // occur, the '=' result overwrites the '@' one.
                while (at(snd.at(k).name, 0) != mark && static_cast<float>(k) < static_cast<float>(u->first_sound) + u->length &&
                       k <= snd.count())
                    ++k;
                const int level = snd.at(k).level;
                // A level of 12 travels as -112.
                if (level > 10) unit_spec.left_level = -static_cast<float>(level + 100);
            }
        }
        // Integer division: prominence 25 gives accent 2.
        unit_spec.accent = first.prominence / 11;
    }
    // Every read of u comes before remove(), which takes the unit under the cursor off the list.
    remove();
    return unit_spec;
}

// ---------------------------------------------------------------- Build

int Build(Unitlist& list, Soundlist& sounds, const UnitLookup& lookup) {
    if (!select_syllables(list, sounds, lookup)) return 0;
    std::vector<Unitinfo> units = list.units();
    dump(units);
    const UnitSounds snd(sounds);
    Fill_Unit(units, snd, lookup);
    dump(units);
    // Transition units replace '?' units first, so only glottal-schwa units left without one are
    // merged. The consonant phase runs last, on the final lengths and first sounds.
    transition_units(units, lookup);
    merge_glottal_schwa(units);
    dump(units);
    consonant_units(units, snd, lookup);
    list.assign(units);
    return 1;
}

int Build(Unitlist& list, Soundlist& sounds, Inventory& inventory) {
    // The lookup refers into the inventory's index, which lives through this call.
    return Build(list, sounds, inventory_lookup(inventory));
}
