/*
 * Turns a list of syllable and boundary entries into one feature record per entry for a neural
 * prosody model, and prints those records as a table. prepare makes two passes over the records it
 * appends. The forward pass fills each record with figures that depend on what came before it,
 * such as syllable number, distance from stress and position in the foot. The backward pass adds
 * figures that depend on what follows, such as the next boundary's type and the count of syllables
 * left before it. The previous-boundary values pacatbo, ptobo, prifa and facatbo are members, so
 * they carry over from one prepare call to the next until clear.
 */
#include "nnprosody.h"

#include "phonemes.h"
#include "sentence_lists.h"

#include <algorithm>
#include <cstring>
#include <vector>

NNProsody::NNProsody(const char*, const char*) {}
NNProsody::~NNProsody() = default;

DBSyll* DBSyllist::get_ptr(int n) {
    locate(n);
    return (cur && cur != head && cur->index == n) ? &cur->value : nullptr;
}

DBSyll* DBSyllist::current() { return (cur && cur != head) ? &cur->value : nullptr; }

DBSyll* DBSyllist::next_ptr() {
    if (!cur) return nullptr;
    // A never-reset list gives its sentinel first, as get_next does.
    DBSyll* v = &cur->value;
    cur = cur->next;
    return v;
}

DBSyll& DBSyllist::append_new() {
    Node* n = new_node();
    DBSyll& r = n->value;
    // Resets the figures and clears the two strings rather than replacing them, so a reused node
    // keeps its string buffers.
    static_cast<DBSyllFigures&>(r) = DBSyllFigures{};
    r.Name.clear();
    r.nu.clear();
    link(n);
    return r;
}

namespace {

// A set of sound-name characters, tested as strchr(set, c) would: the
// terminating zero counts as a member.
struct CharSet {
    // Only element 0 starts true, so has('\0') holds for every set and all other bytes start out
    // absent.
    bool member[256] = {true};
    void add(char c) { member[static_cast<unsigned char>(c)] = true; }
    bool has(char c) const { return member[static_cast<unsigned char>(c)]; }
};

// The characters the syllable features test a sound name by, from the
// phoneme table once: the first characters of the consonant classes, of the
// schwas and of the high vowels, and the second characters of the diphthongs.
struct SoundClasses {
    CharSet fricatives, plosives, onset_sonorants, coda_sonorants, schwas, second_of_diphthong, high_vowels;
    SoundClasses() {
        for (const Phoneme& p : phoneme_symbols) {
            const char first = p.symbol[0];
            switch (p.syllable_class) {
            case SyllableClass::fricative: fricatives.add(first); break;
            case SyllableClass::plosive: plosives.add(first); break;
            // Plain sonorants count in both positions, while coda_sonorant only counts after the
            // nucleus.
            case SyllableClass::sonorant:
                onset_sonorants.add(first);
                coda_sonorants.add(first);
                break;
            case SyllableClass::coda_sonorant: coda_sonorants.add(first); break;
            case SyllableClass::diphthong: second_of_diphthong.add(p.symbol[1]); break;
            case SyllableClass::none: break;
            }
            if (p.features.vowel && p.features.length == 4) schwas.add(first);
            if (p.features.vowel && p.features.height == 1) high_vowels.add(first);
        }
    }
};

const SoundClasses& sound_classes() {
    // Built once, on first use, from the phoneme table.
    static const SoundClasses classes;
    return classes;
}

bool begins_with_one_of(const std::string& s, const CharSet& set) { return !s.empty() && set.has(s[0]); }
bool is_closure(const std::string& s) { return !s.empty() && s[0] == '_'; }
// A syllable without a schwa symbol in its text.
bool is_full_syllable(const std::string& name) {
    const CharSet& schwas = sound_classes().schwas;
    for (char c : name)
        if (c != '\0' && schwas.has(c)) return false;
    return true;
}

// Nucleus, onset and coda figures of one syllable entry from its sounds;
// names is scratch room for the sound names.
void sound_features(const Syllableinfo& e, Soundlist& sounds, DBSyll& r, std::vector<const std::string*>& names) {
    const SoundClasses& k = sound_classes();
    names.clear();
    for (int i = 0; i < e.sound_count; ++i) names.push_back(&sounds.get(e.first_sound_index + i)->name);
    // With no vowel the last sound is taken as the nucleus, and an empty entry gives index 0,
    // which the loops below never read.
    size_t nucleus = names.empty() ? 0 : names.size() - 1;
    for (size_t i = 0; i < names.size(); ++i)
        if (is_vowel_sound(names[i]->c_str())) {
            nucleus = i;
            break;
        }
    // Assigned, not built and moved: the record's buffer is reused.
    if (names.empty())
        r.nu.clear();
    else
        r.nu = *names[nucleus];
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& n = *names[i];
        // sonr counts every sound that is not a closure, the nucleus included, on top of the value
        // append_new reset.
        if (!is_closure(n)) ++r.sonr;
        if (i == nucleus) continue;
        bool onset = i < nucleus;
        (onset ? r.onsec : r.cosec) += is_closure(n) ? 0 : 1;
        (onset ? r.onfr : r.cofr) += begins_with_one_of(n, k.fricatives) ? 1 : 0;
        (onset ? r.onpl : r.copl) += begins_with_one_of(n, k.plosives) ? 1 : 0;
        (onset ? r.onso : r.coso) += begins_with_one_of(n, onset ? k.onset_sonorants : k.coda_sonorants) ? 1 : 0;
    }
    // Later rules win.
    r.nuctyp = 1;
    // For example, a nucleus whose second character is ':' gets 2, unless that character is also
    // the second of a diphthong, which then gives 3.
    if (begins_with_one_of(r.nu, k.schwas)) r.nuctyp = 0;
    if (r.nu.size() >= 2 && r.nu[1] == ':') r.nuctyp = 2;
    if (r.nu.size() >= 2 && k.second_of_diphthong.has(r.nu[1])) r.nuctyp = 3;
    r.hilo = begins_with_one_of(r.nu, k.high_vowels) ? 1 : 0;
}

// The boundary type: a "SetBorderType" setting, else the number after the
// label's first character.
int boundary_type(const std::string& label, const char* border_setting) {
    // The setting overrides every label. Otherwise a label "B3" parses "3", and a one-character
    // label gives 0.
    if (border_setting) return parse_decimal(border_setting);
    return label.size() > 1 ? parse_decimal(label.c_str() + 1) : 0;
}

}  // namespace

int NNProsody::prepare(Syllablelist& syllables, Soundlist& sounds) {
    const char* border_setting = syllables.get_option("SetBorderType");
    // The first index this call appends, so the backward pass touches only this call's records.
    const int first = records.count() + 1;

    // Forward pass.
    int counter = 1, distance = 0, foot = 0, prev_acce = 0, max_prom = 0;
    for (const Syllableinfo* entry : syllables.entries_in_place()) {
        const Syllableinfo& e = *entry;
        const bool boundary = e.is_boundary();
        // Entries that are neither a boundary nor a syllable get no record.
        if (!boundary && !e.is_syllable()) continue;
        DBSyll& r = records.append_new();
        r.Name = e.text;
        r.fiso = e.first_sound_index;
        r.acat = e.prominence;
        if (boundary) {
            r.nuctyp = 4;
            r.typ = (!e.label.empty() && e.label[0] == '1') ? 1 : 0;
            r.rifa = r.typ;
            r.tobo = boundary_type(e.label, border_setting);
            r.acce = 1;
            r.stress = 1;
            r.sonr = 1;
            r.pdiss = distance;
            r.pacatbo = pacatbo;
            pacatbo = e.prominence;
            r.ptobo = ptobo;
            r.prifa = prifa;
            // ptobo and prifa move on only at boundaries with a nonzero type, so type-0 boundaries
            // are passed over.
            if (r.tobo != 0) {
                prifa = r.rifa;
                ptobo = r.tobo;
            }
            distance = 0;
            counter = 1;
            foot = 1;
            prev_acce = 1;
        } else {
            max_prom = std::max(max_prom, e.prominence);
            sound_features(e, sounds, r, sound_names);
            // A label starting with '.' or '-' marks an unstressed syllable, while M, L, E and S
            // anywhere in it set their flags.
            r.stress = (!e.label.empty() && (e.label[0] == '.' || e.label[0] == '-')) ? 0 : 1;
            for (char c : e.label) {
                r.smax |= c == 'M';
                r.slate |= c == 'L';
                r.searly |= c == 'E';
                r.sslope |= c == 'S';
            }
            r.acce = is_full_syllable(r.Name) ? 1 : 0;
            r.pacce = prev_acce;
            prev_acce = r.acce;
            r.sylnr = counter++;
            // counter is 1 at the start and after each boundary, so this flags the first syllable
            // of each phrase.
            if (r.sylnr == 1) r.phrase_position = 1;
            r.pdiss = distance;
            // distance stays 0 until the first stress, then counts syllables since it. With
            // stressed, unstressed, unstressed, stressed, pdiss comes out as 0, 1, 2, 3.
            if (distance > 0) ++distance;
            if (r.stress == 1) {
                distance = 1;
                foot = 1;
            }
            // beatp is the position in the current foot: 1 on a stressed syllable, counting up
            // after it. Syllables before any boundary or stress start from 0.
            r.beatp = foot++;
            // silgre 1 is how the backward pass tells a syllable from a boundary.
            r.silgre = 1;
            r.pacatbo = pacatbo;
            r.facatbo = facatbo;
            r.ptobo = ptobo;
            r.prifa = prifa;
        }
    }

    // Backward pass. Syllables after the last boundary count as if one
    // followed them.
    int next_typ = 0, next_rifa = 0, next_tobo = border_setting ? parse_decimal(border_setting) : 0;
    int count = 1, foot_length = 0;
    distance = 0;
    int next_acce = prev_acce;
    // Runs from the last appended record down to first, so next_* always holds the nearest
    // boundary after the record.
    for (int i = records.count(); i >= first; --i) {
        DBSyll* r = records.get_ptr(i);
        if (!r) continue;
        if (r->silgre == 1) {
            r->typ = next_typ;
            r->rifa = next_rifa;
            r->tobo = next_tobo;
            r->facatbo = facatbo;
            // bodi is how many syllables follow before the next boundary. sylpos scales sylnr into
            // eighths of the phrase, e.g. sylnr 2 with bodi 2 gives 16 / 4 = 4. The divisor is at
            // least 1 because sylnr starts at 1.
            r->bodi = count - 1;
            ++count;
            r->sylpos = r->sylnr * 8 / (r->bodi + r->sylnr);
            // For a one-syllable phrase this replaces the 1 set in the forward pass with -2.
            if (r->bodi == 0) r->phrase_position = -2;
            if (r->bodi == 1) r->phrase_position = -1;
        } else {
            next_tobo = r->tobo;
            next_rifa = r->rifa;
            next_typ = r->typ;
            distance = 0;
            next_acce = 1;
            foot_length = 0;
            count = 1;
            // A boundary takes the prominence of the boundary after it, then hands its own to the
            // records before it.
            r->facatbo = facatbo;
            facatbo = r->acat;
        }
        // Walking backward, the first syllable met in a foot is its last, so its beatp gives the
        // foot's length to every syllable down to the foot's stressed one.
        if (foot_length == 0) foot_length = r->beatp;
        r->beatc = foot_length;
        r->facce = next_acce;
        r->fdiss = distance;
        r->maxacc = max_prom;
        // A syllable's own acce already says it.
        next_acce = r->silgre == 1 ? r->acce : is_full_syllable(r->Name) ? 1 : 0;
        if (distance > 0) ++distance;
        if (r->silgre == 1 && r->stress == 1) {
            foot_length = 0;
            distance = 1;
        }
    }
    return 1;
}

int NNProsody::compute(Syllablelist& syllables, Soundlist& sounds) {
    // prepare's result is not used, and compute returns whatever predict returns.
    prepare(syllables, sounds);
    return predict();
}

void NNProsody::print_features(FILE* out) {
    if (!out) return;
    std::fprintf(out, "Name     fiso nu t ac p f s bd r sn pd fd t so bp bc o f p s c f p s n r t s f p n m\n");
    records.reset();
    for (;;) {
        // Each record is copied. The loop ends only at the first record whose sonr is -1.
        DBSyll r = records.get_next();
        if (r.sonr == -1) break;
        std::fprintf(out,
                     "%8s %4d %2s %1d %2d %1d %1d %1d %2d %1d %2d %2d %2d %1d %2d %2d %2d %1d %1d %1d %1d %1d %1d "
                     "%1d %1d %1d %1d %1d %1d %1d %2d %1d %3d %3d\n",
                     r.Name.c_str(), r.fiso, r.nu.c_str(), r.typ, r.acat, r.pacce, r.facce, r.stress, r.bodi,
                     r.rifa, r.sylnr, r.pdiss, r.fdiss, r.tobo, r.sonr, r.beatp, r.beatc, r.onsec, r.onfr, r.onpl,
                     r.onso, r.cosec, r.cofr, r.copl, r.coso, r.hilo, r.prifa, r.ptobo, r.silgre, r.nuctyp,
                     r.maxacc, r.acce, r.facatbo, r.pacatbo);
    }
}

void NNProsody::clear() {
    // Also drops every record appended by earlier prepare calls.
    records.clear();
    nn_records.clear();
}
