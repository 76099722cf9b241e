// The syllable module's steps on one sentence's Syllablelist, and the sound list.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "diag.h"
#include "letters.h"
#include "phonemes.h"
#include "wrdclass.h"
#include "sentence_lists.h"
#include "text_lines.h"

namespace {

bool is_command(const Syllableinfo& e) { return e.is_command(); }
bool is_boundary(const Syllableinfo& e) { return e.is_boundary(); }
bool is_syllable(const Syllableinfo& e) { return e.is_syllable(); }
bool has_char(const std::string& s, char c) {
    for (char x : s)
        if (x == c) return true;
    return false;
}
// An accent is a syllable whose label holds 'H', which includes the "HM" labels phrase_peaks
// writes.
bool is_accent(const Syllableinfo& e) { return e.is_syllable() && has_char(e.label, 'H'); }


// Pointers to every entry in order (index 0 is entry 1); the list does not
// change shape while a step holds them.
std::vector<Syllableinfo*> entries_of(Syllablelist& list) {
    std::vector<Syllableinfo*> v;
    v.reserve(static_cast<size_t>(list.count()));
    for (int i = 1; i <= list.count(); ++i) {
        Syllableinfo* e = list.at(i);
        // List indices start at 1; the walk stops before the end element, so no step sees it.
        if (!e || e->prominence == -1) break;
        v.push_back(e);
    }
    return v;
}

// Entries from a (exclusive) to b (inclusive), commands not counted.
int distance(const std::vector<Syllableinfo*>& v, size_t a, size_t b) {
    int d = 0;
    // Example: a = 2 and b = 5 with entry 4 a command gives 2.
    for (size_t i = a + 1; i <= b && i < v.size(); ++i)
        if (!is_command(*v[i])) ++d;
    return d;
}

std::string phoneme_part(const std::string& text) {
    size_t skip = 0;
    while (skip < text.size() && text[skip] == '#') ++skip;
    return text.substr(skip);
}

}  // namespace

// ---------------------------------------------------------------- prominence tree

void Syllablelist::cart_prominence(ProminenceTree tree) {
    // Without a tree the prominences stay as read.
    if (!tree) return;
    std::vector<Syllableinfo*> v = entries_of(*this);
    static const char kWordClass[] = "{WordClass:";
    const size_t wclen = sizeof kWordClass - 1;
    // PreviousFullVowel of a syllable comes from the syllable scored before it, across word ends;
    // the first syllable scored gets "0".
    std::string pacce = "0";
    size_t i = 0;
    while (i < v.size()) {
        // Only syllables after a "{WordClass:" command are scored; entries before the first one
        // keep their prominence.
        if (!(is_command(*v[i]) && starts_with(v[i]->text, kWordClass))) {
            ++i;
            continue;
        }
        // The three characters after the prefix, fewer if the command is shorter, are the tag
        // passed to word_class_code.
        const std::string tag = v[i]->text.substr(wclen, 3);
        if (debug_level > 1) log_printf("Wordstart found %s\n", v[i]->text.c_str());
        // The word: syllables up to a boundary, the next word or the end.
        std::vector<size_t> syl;
        size_t end = i + 1;
        // highest is the largest prominence of the word before any is replaced, so every syllable
        // that ties with it gets WordAccent "1".
        int highest = -1;
        for (; end < v.size(); ++end) {
            const Syllableinfo& e = *v[end];
            if (is_boundary(e) || (is_command(e) && starts_with(e.text, kWordClass))) break;
            if (is_syllable(e)) {
                syl.push_back(end);
                if (e.prominence > highest) highest = e.prominence;
            }
        }
        if (debug_level > 1 && end < v.size()) log_printf("Wordend found %s\n", v[end]->text.c_str());
        // When the word ended at the next word's command rather than a boundary, after counts the
        // syllables from there to the next boundary or the end.
        int after = 0;
        if (end < v.size() && is_command(*v[end]))
            for (size_t k = end; k < v.size() && !is_boundary(*v[k]); ++k)
                if (is_syllable(*v[k])) ++after;
        for (size_t s = 0; s < syl.size(); ++s) {
            Syllableinfo& e = *v[syl[s]];
            if (debug_level > 1) log_printf("In syllable %s\n", e.text.c_str());
            using F = ProminenceFeatures;
            F f;
            f.text[F::WordAccent] = e.prominence == highest ? "1" : "0";
            f.text[F::WordSyllables] = std::to_string(syl.size());
            f.text[F::SyllablePosition] = std::to_string(s + 1);
            f.text[F::Seventh] = "1";
            f.text[F::WordClass] = std::to_string(word_class_code(tag.c_str()));
            const std::string phon = phoneme_part(e.text);
            if (debug_level > 1) log_printf("Starting to look for sounds in %s...\n", phon.c_str());
            const char* pos = phon.c_str();
            std::string vowel;
            int before = 0, behind = 0, sounds = 0;
            // vowel keeps the last vowel found; consonants before the first vowel count as before,
            // all later ones as behind. Example: consonant, consonant, vowel, consonant gives
            // before 2, behind 1, sounds 4.
            for (int code; (code = scan_phoneme(pos)) >= 0;) {
                const char* sym = phoneme_symbols[code].symbol;
                ++sounds;
                if (phoneme_symbols[code].features.vowel) {
                    vowel = sym;
                } else if (vowel.empty()) {
                    ++before;
                } else {
                    ++behind;
                }
                if (debug_level > 1) log_printf("Sound found %s now %s", sym, pos);
            }
            f.text[F::Vowel] = vowel.empty() ? "0" : vowel;
            f.sound_count = static_cast<float>(sounds);
            f.text[F::SoundsBehind] = std::to_string(behind);
            f.text[F::SoundsBefore] = std::to_string(before);
            // Syllables up to the next boundary, this word's and the following.
            f.syllables_to_boundary = static_cast<float>(syl.size() - s - 1 + static_cast<size_t>(after));
            if (debug_level > 1) log_printf("Vor bodi-Loop %f\n", static_cast<double>(f.syllables_to_boundary));
            // FACCE: the next syllable entry before the boundary has a full vowel.
            f.text[F::NextFullVowel] = "0";
            // Only the first syllable after this one counts, in this word or the next, and none
            // past a boundary.
            for (size_t k = syl[s] + 1; k < v.size() && !is_boundary(*v[k]); ++k) {
                if (!is_syllable(*v[k])) continue;
                const std::string& t = v[k]->text;
                // Full means neither '@' nor '=' anywhere in that syllable's text.
                if (t.find('@') == std::string::npos && t.find('=') == std::string::npos) f.text[F::NextFullVowel] = "1";
                break;
            }
            f.text[F::PreviousFullVowel] = pacce;
            // A syllable without a vowel counts as full for the next one.
            pacce = (vowel.empty() || (vowel[0] != '@' && vowel[0] != '=')) ? "1" : "0";
            if (debug_level > 1) {
                log_printf("In syllable %d %s\n", static_cast<int>(s + 1), e.text.c_str());
                log_printf("Calling Wagonprom for %s with %s %s %s %s %f %f %s %s %s %s %s %s\n", e.text.c_str(),
                           f.text[F::WordAccent].c_str(), f.text[F::Vowel].c_str(), f.text[F::WordSyllables].c_str(),
                           f.text[F::SyllablePosition].c_str(), static_cast<double>(f.sound_count),
                           static_cast<double>(f.syllables_to_boundary), f.text[F::Seventh].c_str(),
                           f.text[F::NextFullVowel].c_str(), f.text[F::PreviousFullVowel].c_str(),
                           f.text[F::SoundsBehind].c_str(), f.text[F::SoundsBefore].c_str(),
                           f.text[F::WordClass].c_str());
            }
            // The tree's value is truncated toward zero into the prominence.
            e.prominence = static_cast<int>(tree(f));
        }
        // Continues at the boundary or command that ended the word, so a following "{WordClass:"
        // starts the next word.
        i = end;
    }
}

// ---------------------------------------------------------------- sentence check

int Syllablelist::check_sentence() {
    // One walk over the nodes: removals by index would renumber all later
    // entries each time, so the indices are renumbered once at the end.
    Node* const first = head->next;
    bool removed = false;
    // The first entry, the opening boundary, is never tested; the walk starts at the second.
    for (Node* n = first ? first->next : nullptr; n;) {
        const std::string& text = n->value.text;
        if (text.size() < 2 || text[0] != '#' || text[1] != '#') {
            n = n->next;
            continue;
        }
        // Only a boundary before a spoken punctuation name goes: the last
        // syllable of the word before stays when no boundary was placed,
        // and the sentence's opening boundary is kept.
        if (n->prev != first && is_boundary(n->prev->value)) {
            unlink(n->prev);
            removed = true;
        }
        // The "##" entry and the syllables right after it go; a "##" entry that is not a syllable
        // removes nothing here and is stepped past.
        while (n && is_syllable(n->value)) {
            Node* next = n->next;
            unlink(n);
            removed = true;
            n = next;
        }
        // The entry after the removed ones is not looked at again.
        if (n) n = n->next;
    }
    if (removed) renumber();
    // Under two entries the sentence gives 0.
    if (count() < 2) return 0;
    // Two sentence boundaries in a row: nothing to say. The cursor ends on
    // the second entry of the last pair looked at.
    for (Node* a = head->next; a->next; a = a->next) {
        cur = a->next;
        if (std::string_view(a->value.text) == "SATZ" && std::string_view(a->next->value.text) == "SATZ") return 0;
    }
    // At least two entries and no two sentence boundaries in a row; cur ends on the last entry.
    return 1;
}

// ---------------------------------------------------------------- pauses

void Syllablelist::pause_commands() {
    // Entry 1, the opening boundary, is skipped by both loops.
    for (int i = 2; i <= count(); ++i) {
        Syllableinfo* e = at(i);
        if (!e || !is_command(*e) || !starts_with(e->text, "{Pause:")) continue;
        // 7 is the length of "{Pause:"; the value is the text after it.
        int n = parse_decimal(e->text.c_str() + 7);
        // Example: 120 gives prominence 120 / 50 + 1 = 3; 10 is raised to 20 and gives 1; values
        // from 400 on give 9.
        if (n <= 19) n = 20;
        if (n > 999) n = 900;
        e->kind = "PGR";
        e->text = "GRUPPE";
        e->label = "0";
        e->prominence = n / 50 <= 8 ? n / 50 + 1 : 9;
    }
    static const char kBorder[] = "{BorderProminence:";
    // Runs after the pause loop, so a "{Pause:" converted above already counts as the boundary
    // behind a "{BorderProminence:" and takes its value.
    for (int i = 2; i <= count(); ++i) {
        Syllableinfo* e = at(i);
        if (!e || !is_command(*e) || !starts_with(e->text, kBorder)) continue;
        // Never -1, which ends the list's walks.
        const int n = bounded_value(kBorder, e->text.c_str() + sizeof kBorder - 1, 0, kMaxBorderProminence);
        Syllableinfo* next = at(i + 1);
        if (next && is_boundary(*next)) {
            // make_soundlist later takes a boundary's prominence as its pause sound's duration.
            next->prominence = n;
        } else {
            // No boundary behind: the command itself becomes a GRUPPE boundary holding the value.
            e->kind = "PGR";
            e->text = "GRUPPE";
            e->label = "0";
            e->prominence = n;
        }
        ++i;  // the entry looked at is not tested again
    }
}

// ---------------------------------------------------------------- reduction

namespace {

// The prefixes er-, ver-, zer-, her- end in a vocalic r although their e is
// short (Versp\xE4tung, erkl\xE4ren, zerfallen, herauf).
bool is_r_prefix(const std::string& s) {
    static const std::string_view kPrefixes[] = {"?ER", "fER", "tsER", "hER"};
    // Leading '#' marks are skipped before the compare; a text of only '#' matches none.
    const size_t start = s.find_first_not_of('#');
    if (start == std::string::npos) return false;
    const std::string_view syllable = std::string_view(s).substr(start);
    for (std::string_view p : kPrefixes)
        if (same_short_text(syllable, p)) return true;
    return false;
}

void reduce_entry(std::string& s, const Syllableinfo& previous, int level) {
    if (level > 0) {
        // The prefix's final 'R' becomes '6': "#fER" gives "#fE6".
        if (is_r_prefix(s)) s.back() = '6';
        // From index 1, as each test looks at the character before: ":R" becomes ":6" and "@R"
        // becomes "=6".
        for (size_t i = 1; i < s.size(); ++i) {
            if (s[i] != 'R') continue;
            if (s[i - 1] == ':') {
                s[i] = '6';
            } else if (s[i - 1] == '@') {
                s[i - 1] = '=';
                s[i] = '6';
            }
        }
    }
    if (level > 1) {
        const size_t p = (!s.empty() && s[0] == '#') ? 1 : 0;
        // strchr also finds the terminating NUL, hence the test for '\0'; only one leading '#' is
        // skipped, so a "##" text is not devoiced.
        if (p < s.size() && std::strchr("bdghvzZj", s[p]) && s[p] != '\0') {
            const std::string& pt = previous.text;
            const bool voiceless_before =
                is_boundary(previous) || (!pt.empty() && std::strchr("ptkfsSCx", pt.back()));
            if (voiceless_before && s[p] != 'z') s.insert(p + 1, 1, '0');
        }
    }
    if (level > 2) {
        // "@l" is tried only when no "@n" occurs; a "@n" that fails the test below ends this
        // level.
        size_t at = s.find("@n");
        if (at == std::string::npos) at = s.find("@l");
        // Example: "t@n" becomes "t=n"; "m@n" stays, as m is in the list.
        if (at != std::string::npos && at > 0 && !std::strchr("mnlRN", s[at - 1])) s[at] = '=';
    }
    if (level > 3) {
        // Searched from 1, so s[at - 1] exists; it also finds the forms level 3 made: "b@n"
        // becomes "b=n" and then "b=m".
        const size_t at = s.find("=n", 1);
        if (at != std::string::npos) {
            const char c = s[at - 1];
            if (c == 'p' || c == 'b') s[at + 1] = 'm';
            else if (c == 'k' || c == 'g') s[at + 1] = 'N';
        }
    }
    if (level > 4) {
        const size_t at = s.rfind('R');
        // Only the last 'R' is tested; it becomes '6' after a vowel letter or ':'.
        if (at != std::string::npos && at > 0 && std::strchr("aeiouAEIOUY29:", s[at - 1])) s[at] = '6';
    }
}

}  // namespace

int Syllablelist::reduction(int level) {
    std::vector<Syllableinfo*> v = entries_of(*this);
    // An empty list gives back the level unchanged.
    if (v.empty()) return level;
    static const char kLevel[] = "{SetReductionLevel:";
    // The first entry is never reduced but is the previous of the second; previous then skips
    // commands.
    const Syllableinfo* previous = v[0];
    size_t i = 1;
    // Level commands before the first entry to reduce.
    while (i < v.size() && is_command(*v[i])) {
        // Values are clamped to 0..5 with a log line.
        if (starts_with(v[i]->text, kLevel))
            level = bounded_value(kLevel, v[i]->text.c_str() + sizeof kLevel - 1, 0, kMaxReductionLevel);
        ++i;
    }
    while (i < v.size()) {
        Syllableinfo* current = v[i];
        size_t k = i + 1;
        // The level commands after current are read before current is reduced, so they apply to it
        // already: A, "{SetReductionLevel:3}", B reduces A at level 3.
        for (; k < v.size() && is_command(*v[k]); ++k)
            if (starts_with(v[k]->text, kLevel))
                level = bounded_value(kLevel, v[k]->text.c_str() + sizeof kLevel - 1, 0, kMaxReductionLevel);
        // Boundaries are passed to reduce_entry as well; commands never are.
        reduce_entry(current->text, *previous, level);
        previous = current;
        i = k;
    }
    // The level in force after the last entry, for the caller to carry on.
    return level;
}

// ---------------------------------------------------------------- accent labels

namespace {

void append_label(Syllableinfo& e, char c) {
    // Labels stop growing at 7 characters; further letters are dropped.
    if (e.label.size() < kLabelMaxLength) e.label += c;
}

void phrase_peaks(std::vector<Syllableinfo*>& v) {
    Syllableinfo* best = nullptr;
    for (Syllableinfo* e : v) {
        if (is_syllable(*e)) {
            // >= makes the last of equally prominent syllables the peak.
            if (!best || e->prominence >= best->prominence) best = e;
        } else if (is_boundary(*e)) {
            // The peak's label is replaced by "HM"; syllables after the last boundary get no peak.
            if (best) best->label = "HM";
            best = nullptr;
        }
    }
}

void last_accents(std::vector<Syllableinfo*>& v) {
    // v is never empty here, as intonation_features returns first.
    const size_t n = v.size() - 1;
    size_t boundary = n;
    bool has_one = false, searching = true;
    // Walks backward, so for each boundary the first accent met is the last one before it; the
    // list's last entry is never labelled.
    for (size_t i = n + 1; i-- > 0;) {
        Syllableinfo& e = *v[i];
        if (is_boundary(e)) {
            boundary = i;
            // A boundary label holding '1' gives that accent 'L'; otherwise 'E', but only within 3
            // non-command entries of the boundary.
            has_one = e.label.find('1') != std::string::npos;
            searching = true;
        } else if (i < n && searching && is_accent(e)) {
            if (has_one)
                append_label(e, 'L');
            else if (distance(v, i, boundary) <= 3)
                append_label(e, 'E');
            searching = false;
        }
    }
}

void first_accents(std::vector<Syllableinfo*>& v) {
    size_t boundary = 0;
    bool after_group = false, searching = false;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        Syllableinfo& e = *v[i];
        if (is_boundary(e)) {
            boundary = i;
            // "10" is the label read() gives a "*W" group boundary: the first accent within 2
            // entries after it gets 'E', after any other boundary 'L'.
            after_group = e.label == "10";
            searching = true;
        } else if (searching && is_accent(e)) {
            if (distance(v, boundary, i) <= 2) append_label(e, after_group ? 'E' : 'L');
            searching = false;
        }
    }
}

void close_accents(std::vector<Syllableinfo*>& v) {
    long last_accent = -1;
    long commands = 0;  // since the phrase's boundary
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        Syllableinfo& e = *v[i];
        if (is_boundary(e)) {
            last_accent = -1;
            commands = 0;
        } else if (is_command(e)) {
            ++commands;
        } else if (is_accent(e)) {
            // The gap subtracts every command since the boundary, including those before the
            // earlier accent. Example: accents at 5 and 7 without commands give 2, so the later
            // one gets 'S' if its label holds 'E', else 'L'.
            if (last_accent >= 0 && static_cast<long>(i) - last_accent - commands <= 2)
                append_label(e, e.label.find('E') != std::string::npos ? 'S' : 'L');
            last_accent = static_cast<long>(i);
        }
    }
}

void peak_features(std::vector<Syllableinfo*>& v) {
    static const char kPeak[] = "{PeakFeatures:";
    const std::string* pending = nullptr;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        Syllableinfo& e = *v[i];
        if (is_command(e) && starts_with(e.text, kPeak)) {
            // A later "{PeakFeatures:" before an accent replaces the pending one; only the next
            // accent takes it.
            pending = &e.text;
        } else if (pending && is_accent(e)) {
            const std::string value = pending->substr(sizeof kPeak - 1);
            // The whole label is replaced, so letters written by the earlier steps are lost.
            if (value.size() <= kLabelMaxLength)
                e.label = value;
            else
                syndata_error("Syllablelist_intonation_features", "peak feature label too long", kErrorSkipped);
            pending = nullptr;
        }
    }
}

}  // namespace

int Syllablelist::intonation_features() {
    std::vector<Syllableinfo*> v = entries_of(*this);
    if (v.empty()) return 0;
    // Order matters: phrase_peaks writes "HM", which makes those syllables accents for the later
    // steps, and peak_features runs last so its labels stand.
    phrase_peaks(v);
    last_accents(v);
    first_accents(v);
    close_accents(v);
    peak_features(v);
    return 0;
}

// ---------------------------------------------------------------- sound list

namespace {

// A glottal stop before a schwa is followed by a full e: the first "?@" and
// the first "?=" of a syllable become "?E".
void full_vowel_after_glottal_stop(std::string& s) {
    bool schwa_done = false, syllabic_done = false;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '?') continue;
        // Example: "?@n" becomes "?En"; a second "?@" in the same syllable stays.
        if (s[i + 1] == '@' && !schwa_done) {
            s[i + 1] = 'E';
            schwa_done = true;
        } else if (s[i + 1] == '=' && !syllabic_done) {
            s[i + 1] = 'E';
            syllabic_done = true;
        }
    }
}

// The symbols as strings, the pause after the phonemes: a sound's name is
// copied from a string of known length.
const std::vector<std::string> kSoundNames = [] {
    std::vector<std::string> names;
    for (const Phoneme& p : phoneme_symbols) names.emplace_back(p.symbol);
    names.emplace_back(kPauseSymbol);
    return names;
}();

}  // namespace

int Syllablelist::make_soundlist(Soundlist& sounds) {
    for (Syllableinfo* e : entries_of(*this)) {
        if (is_syllable(*e)) {
            full_vowel_after_glottal_stop(e->text);
            // -1 until the first sound is appended; a syllable without phonemes keeps it.
            e->first_sound_index = -1;
            e->sound_count = 0;
            e->word_start = 0;
            const char* pos = e->text.c_str();
            // One or two leading '#' mark a word start and are skipped before the phonemes.
            if (*pos == '#') {
                e->word_start = 1;
                ++pos;
                if (*pos == '#') ++pos;
            }
            const int prom = e->prominence;
            for (int code; (code = scan_phoneme(pos)) >= 0;) {
                // A code below kClosureCount first gets a second sound, named by the entry
                // kClosureCount places further on, with level 1.
                if (code < kClosureCount) {
                    int at = sounds.append(kSoundNames[static_cast<size_t>(code + kClosureCount)], prom, 1, prom);
                    if (e->sound_count++ == 0) e->first_sound_index = at;
                }
                // Duration and level start as the syllable's prominence.
                int at = sounds.append(kSoundNames[static_cast<size_t>(code)], prom, prom, prom);
                // first_sound_index is the index append gives for the syllable's first sound, a
                // closure included.
                if (e->sound_count++ == 0) e->first_sound_index = at;
            }
        } else if (is_boundary(*e)) {
            int duration = e->prominence;
            // A boundary's prominence is its pause duration; one of 0 or less becomes 20, except
            // for a GRUPPE, which keeps it.
            if (duration <= 0 && e->text != "GRUPPE") duration = 20;
            // sound_count held the pause level and is passed as the level; afterwards it counts
            // the one pause sound.
            e->first_sound_index = sounds.append(kSoundNames[PHONEME_COUNT], duration, e->sound_count, 0);
            e->sound_count = 1;
        }
    }
    // Always 1; commands add no sounds.
    return 1;
}
