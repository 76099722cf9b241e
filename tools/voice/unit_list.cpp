// Makes the unit list of the German voices a closed set from the units that
// the selection asked for on German text.
//
//   kelvara-unit-list ASKED EXTRA LEXICON...
//
// ASKED   "name kind" per line: what the selection looked up (kelvara-units
//         --asked, --missed) over prose and the lexicon's words
// EXTRA   "name kind" per line, taken as they are (the cluster table's cells)
// LEXICON the lexicon sources, for the onsets that begin and the codas that
//         end German words
//
// The index lookup is shortened (the longest leading part of a name that the
// index holds), and the selection tries initial units from later and later
// starts of the onset. Units that span a word border or are cut inside a
// cluster would be found by such lookups and give garbage; so an initial unit
// is a legal onset before its nucleus, a final unit a nucleus before a
// prefix of a legal coda (suffix and prefix units likewise), and no initial
// or final unit is made of consonants only. Every other kind is kept as asked.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "letters.h"
#include "phonemes.h"
#include "unit_selection.h"

namespace {

using Units = std::set<std::pair<std::string, char>>;

bool nucleus_start(const std::string& symbol) { return is_vowel_sound(symbol.c_str()); }

// The phoneme symbols of a text; empty when a character is none.
std::vector<std::string> symbols(const std::string& text) {
    std::vector<std::string> out;
    const char* p = text.c_str();
    while (*p) {
        const char* start = p;
        if (scan_phoneme(p) < 0) return {};
        out.emplace_back(start, p);
    }
    return out;
}

std::string without_devoicing(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '0') out += c;
    return out;
}

std::string join(const std::vector<std::string>& parts, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < parts.size(); ++i) out += parts[i];
    return out;
}

std::ifstream open_or_end(const char* path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "kelvara-unit-list: cannot read %s\n", path);
        std::exit(1);
    }
    return in;
}

Units read_units(const char* path) {
    Units units;
    std::ifstream in = open_or_end(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, kind;
        if (fields >> name >> kind && name[0] != '#' && kind.size() == 1) units.emplace(name, kind[0]);
    }
    return units;
}

// Onsets that begin and codas that end the lexicon's words, as consonant
// texts; every leading part of a coda is a coda too (a final unit is cut
// where the next syllable's onset begins).
void read_lexicon(const char* path, std::set<std::string>& onsets, std::set<std::string>& codas) {
    std::ifstream in = open_or_end(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab2 = line.find('\t', line.find('\t') + 1);
        if (tab2 == std::string::npos) continue;
        std::string text;
        for (char c : line.substr(tab2 + 1))
            if (!std::strchr("',| \t\r", c)) text += c;
        std::vector<std::string> s = symbols(text);
        // A vocalic r before a vowel is the consonant r of the sound list.
        for (size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i] == "6" && nucleus_start(s[i + 1]) && s[i + 1] != "=6") s[i] = "R";
        size_t first = 0, last = s.size();
        while (first < s.size() && !nucleus_start(s[first])) ++first;
        if (first == s.size()) continue;
        while (last > 0 && !nucleus_start(s[last - 1])) --last;
        onsets.insert(join(s, 0, first));
        for (size_t end = last; end <= s.size(); ++end) codas.insert(join(s, last, end));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: kelvara-unit-list ASKED EXTRA LEXICON...\n");
        return 2;
    }
    const Units asked = read_units(argv[1]);
    Units units = read_units(argv[2]);
    std::set<std::string> onsets{"", "?"}, codas{""};
    for (int i = 3; i < argc; ++i) read_lexicon(argv[i], onsets, codas);

    std::set<std::string> nuclei;
    for (const auto& a : asked) {
        // Texts with a border's marks are no names.
        if (a.first.find_first_of("_&|!") != std::string::npos) continue;
        const std::vector<std::string> s = symbols(a.first);
        if (s.empty()) continue;
        const char kind = a.second;
        size_t n = 0;
        while (n < s.size() && !nucleus_start(s[n])) ++n;
        if (kind == 'a' && n < s.size()) {
            // The nucleus with the longest legal end of the onset before it.
            const std::string nucleus = join(s, n, s.size());
            nuclei.insert(nucleus);
            for (size_t from = 0; from <= n; ++from)
                if (onsets.count(without_devoicing(join(s, from, n)))) {
                    units.emplace(join(s, from, s.size()), 'a');
                    break;
                }
        } else if ((kind == 'e' && n == 0) || ((kind == 's' || kind == 'p') && n < s.size())) {
            // Final, suffix and prefix units: what comes before the nucleus
            // (or the vowel class letter), the nucleus and the longest legal
            // coda prefix after it.
            size_t end = s.size();
            while (end > n + 1 && !codas.count(without_devoicing(join(s, n + 1, end)))) --end;
            units.emplace(join(s, 0, end), kind);
        } else if (kind == 'k' ? !a.first.empty() && !is_plosive_start(a.first[0]) : kind != 'a' && kind != 'e') {
            // A consonant-consonant unit that begins with a plosive is never used.
            units.insert(a);
        }
    }
    // Every vowel of the symbol table, the loan and nasal vowels too: as the
    // selection writes it in an initial unit (long where the length does not
    // matter there), alone as a final unit, and before a schwa or a vocalic
    // r, the transitions of running speech.
    for (const char* v : {"a:", "a~", "E:", "E~", "e:", "i:", "o:", "u:", "y:", "2:", "9", "9~", "O", "O~", "I", "U",
                          "Y", "@", "@:", "=n", "=l", "=m", "=N", "=6"})
        nuclei.insert(v);
    for (const Phoneme& p : phonemes) {
        const std::string v = p.symbol;
        if (!nucleus_start(v)) continue;
        units.emplace(v, 'e');
        if (v[0] != '=') {
            units.emplace(v + "@", 'v');
            units.emplace(v + "=6", 'v');
        }
    }
    // Every nucleus also with a glottal onset and alone, so that a syllable
    // whose onset is unknown keeps its vowel.
    for (const std::string& nucleus : nuclei) {
        if (nucleus[0] != '=' && nucleus[0] != '?') units.emplace("?" + nucleus, 'a');
        units.emplace(nucleus, 'a');
    }

    // A final unit is also looked up with its first voiced obstruent made
    // voiceless, and that result wins when it is longer. A unit found so
    // that goes on past the changed consonant puts a wrong sound into the
    // speech, and the duration interpolation, which looks for the sentence's
    // sound, loses its place for the rest of the sentence. So wherever that
    // would happen, the unit with the sentence's own consonant is made as long.
    auto longest = [&units](const std::string& text) {
        for (size_t n = text.size(); n >= 1; --n)
            if (units.count({text.substr(0, n), 'e'})) return n;
        return size_t(0);
    };
    for (const auto& a : asked) {
        const std::string& text = a.first;
        if (a.second != 'e' || text.find_first_of("_&|!") != std::string::npos || symbols(text).empty()) continue;
        size_t j = 0;
        for (; j < text.size(); ++j)
            if (std::strchr("sSZzdgbvfj", text[j]) ||
                (j > 0 && std::strchr("Cx", text[j]) && std::strchr("lnmN6", text[j - 1])))
                break;
        if (j >= text.size()) continue;
        std::string voiceless = text;
        voiceless[j] = voiceless_class(text[j]);
        const size_t plain = longest(text), changed = longest(voiceless);
        if (changed > plain && changed > j + 1 && !symbols(text.substr(0, changed)).empty())
            units.emplace(text.substr(0, changed), 'e');
    }

    std::map<char, int> per_kind;
    std::printf("# Units of the German voices, one a line: name and kind. Made by\n"
                "# tools/voice/derive-units.sh; edit that, not this list.\n");
    for (const char kind : std::string("aeslpkv")) {
        for (const auto& u : units)
            if (u.second == kind && u.first.size() <= 6) {
                std::printf("%s %c\n", u.first.c_str(), u.second);
                ++per_kind[kind];
            }
    }
    for (const auto& k : per_kind) std::fprintf(stderr, "%c %d ", k.first, k.second);
    std::fprintf(stderr, "\n");
    return 0;
}
