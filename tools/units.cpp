// Prints the unit list of every sentence of a German text (ISO-8859-1 or
// UTF-8 on standard input), as the engine's front end and unit selection
// make it, against a voice's unit inventory or against an index that holds
// every unit asked for.
//
//   kelvara-units [--data DIR] [--voice DIR NAME | --index FILE] [--asked FILE]
//                 [--missed FILE] [--check]
//   kelvara-units --cluster-cells
//
// --data     the engine's data directory (default: the one beside the program)
// --voice    the inventory DIR/NAME.ind; without it every lookup finds the
//            name it asks for, cut to what an index name holds
// --index    an index that holds exactly the units of FILE ("name kind" per
//            line), looked up as a voice's index is: the longest leading part
// --asked    writes the distinct units looked up, "name kind" per line, sorted
// --missed   writes the distinct texts whose lookup found nothing, "text kind"
// --cluster-cells  prints every unit of the alignment's cluster table,
//            "name kind" per line, and ends
// --check    ends with status 1 unless every sentence's units start and end
//            inside the sentence; writes the counts to standard error, with
//            the lookups and failed lookups per kind and the sentences in
//            which a nucleus is covered by no unit (a lost syllable)
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "alignment.h"
#include "inventory.h"
#include "latin1.h"
#include "letters.h"
#include "phonemes.h"
#include "morvent.h"
#include "sentence_lists.h"
#include "unit_list.h"

namespace {

struct Options {
    std::string data_dir;
    std::string voice_dir, voice_name;
    std::string asked_file, missed_file, index_file;
    bool check = false;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: kelvara-units [--data DIR] [--voice DIR NAME | --index FILE] [--asked FILE] [--missed FILE] [--check] < text\n");
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc)
            o.data_dir = argv[++i];
        else if (a == "--voice" && i + 2 < argc) {
            o.voice_dir = argv[++i];
            o.voice_name = argv[++i];
        } else if (a == "--asked" && i + 1 < argc)
            o.asked_file = argv[++i];
        else if (a == "--missed" && i + 1 < argc)
            o.missed_file = argv[++i];
        else if (a == "--index" && i + 1 < argc)
            o.index_file = argv[++i];
        else if (a == "--check")
            o.check = true;
        else if (a == "--cluster-cells") {
            for (int row = 0; row < kClusterRows; ++row)
                for (int column = 0; column < kClusterColumns; ++column) {
                    const std::string cell = cluster_unit(row, column);
                    const size_t dot = cell.rfind('.');
                    if (dot != std::string::npos && dot + 1 < cell.size())
                        std::printf("%s %c\n", cell.substr(0, dot).c_str(), cell[dot + 1]);
                }
            std::exit(0);
        }
        else
            usage();
    }
    if (!o.voice_dir.empty() && !o.index_file.empty()) usage();
    if (o.data_dir.empty()) {
        // The build puts the program beside its data directory.
        std::string self = argv[0];
        const size_t slash = self.rfind('/');
        o.data_dir = (slash == std::string::npos ? std::string("./") : self.substr(0, slash + 1)) + "data/";
    }
    if (o.data_dir.back() != '/') o.data_dir += '/';
    if (!o.voice_dir.empty() && o.voice_dir.back() != '/') o.voice_dir += '/';
    return o;
}

// The sound listing of the whole text, cut into its sentences (each
// listing starts again at position 1).
std::vector<std::string> sentence_listings(const Options& o, const std::string& text) {
    char dir_template[] = "/tmp/kelvara-units-XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (!dir) {
        std::perror("kelvara-units: temporary directory");
        std::exit(1);
    }
    const std::string temp = std::string(dir) + "/";
    const std::string out = temp + "listing";
    {
        Morvent engine("1", o.data_dir.c_str(), temp.c_str(), 0, 0, 1, 1);
        engine.Process(out.c_str(), kSoundListing + kTextInput, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
    }
    std::vector<std::string> sentences;
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
        char line[4096];
        while (std::fgets(line, sizeof line, f)) {
            if (std::atoi(line) == 1 || sentences.empty()) sentences.emplace_back();
            sentences.back() += line;
        }
        std::fclose(f);
    }
    std::remove(out.c_str());
    rmdir(dir);
    return sentences;
}

// A text of phoneme symbols only, as every unit name is; closures are
// sounds of the sound list, never part of a unit.
bool is_unit_name(const std::string& text) {
    if (text.empty() || text.find('_') != std::string::npos) return false;
    const char* p = text.c_str();
    while (*p)
        if (scan_phoneme(p) < 0) return false;
    return true;
}

// A nucleus: a vowel or a syllabic consonant; each one is a syllable that
// some unit must cover.
bool is_nucleus(const std::string& sound) {
    return !sound.empty() && (std::strchr("aeiouy29EIOUY@<", sound[0]) || (sound[0] == '=' && sound != "=6"));
}

// Units of the list covering sound k (the units' numbering), halves counted.
bool covered(const std::vector<Unitinfo>& units, int k) {
    for (const Unitinfo& u : units) {
        const float start = static_cast<float>(u.first_sound) + (!u.left_border.empty() && u.left_border[0] == '&' ? 0.5f : 0.0f);
        const float from = std::max(static_cast<float>(k), start);
        const float to = std::min(static_cast<float>(k + 1), start + u.length);
        if (to - from > 0.25f) return true;
    }
    return false;
}

bool write_pairs(const std::string& path, const std::set<std::pair<std::string, char>>& pairs) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    for (const auto& a : pairs) std::fprintf(f, "%s %c\n", a.first.c_str(), a.second);
    return std::fclose(f) == 0;
}

// A unit's sounds lie inside the sentence's `count` sounds.
bool inside(const Unitinfo& u, int count) {
    const float start = static_cast<float>(u.first_sound) + (!u.left_border.empty() && u.left_border[0] == '&' ? 0.5f : 0.0f);
    return u.first_sound >= 1 && u.first_sound <= count && u.length >= 0 &&
           start + u.length <= static_cast<float>(count) + 1.0f;
}

// Each sentence's sound list, read back from its listing.
std::vector<std::unique_ptr<Soundlist>> read_sentences(const Options& o, const std::string& text) {
    std::vector<std::unique_ptr<Soundlist>> sentences;
    for (const std::string& listing : sentence_listings(o, text)) {
        sentences.push_back(std::make_unique<Soundlist>());
        if (FILE* f = fmemopen(const_cast<char*>(listing.data()), listing.size(), "r")) {
            sentences.back()->read(f);
            std::fclose(f);
        }
    }
    return sentences;
}

using UnitPairs = std::set<std::pair<std::string, char>>;

// The lookups of unit selection, against a voice, an index, or (without
// either) an index that holds every unit name asked for: a text made of
// phoneme symbols is found as it is; any other text (a name with a border's
// marks) finds, as in a real index, the longest leading part that is held.
// Held names grow while the passes ask for new ones.
struct Lookups {
    std::unique_ptr<Inventory> inventory;
    UnitPairs held;
    UnitPairs texts;   // every text looked up, names or not
    UnitPairs missed;  // texts that found nothing
    UnitPairs index;   // --index
    std::map<char, long> lookups, failures;  // per kind, in the listing pass
    bool counting = false;
    bool growing = false;
    UnitLookup found;

    // False when the index file cannot be read.
    bool open(const Options& o) {
        growing = o.voice_dir.empty() && o.index_file.empty();
        if (!o.voice_dir.empty()) {
            inventory = std::make_unique<Inventory>(o.voice_name.c_str(), o.voice_dir.c_str(), 0);
            found = inventory_lookup(*inventory);
        } else if (!o.index_file.empty()) {
            if (!read_index(o.index_file)) return false;
            found = [this](const std::string& name, char kind) {
                for (size_t n = name.size(); n >= 1; --n)
                    if (index.count({name.substr(0, n), kind})) return name.substr(0, n);
                return std::string();
            };
        } else {
            found = [this](const std::string& name, char kind) {
                if (is_unit_name(name)) return name;
                for (size_t n = name.size(); n-- > 1;)
                    if (held.count({name.substr(0, n), kind})) return name.substr(0, n);
                return std::string();
            };
        }
        return true;
    }

    bool read_index(const std::string& path) {
        std::ifstream in(path);
        if (!in) {
            std::fprintf(stderr, "kelvara-units: cannot read %s\n", path.c_str());
            return false;
        }
        std::string line, name, kind;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            if (fields >> name >> kind && name[0] != '#' && kind.size() == 1) index.emplace(name, kind[0]);
        }
        return true;
    }

    UnitLookup lookup() {
        return [this](const std::string& name, char kind) {
            texts.emplace(name, kind);
            if (is_unit_name(name)) held.emplace(name, kind);
            std::string got = found(name, kind);
            if (got.empty()) missed.emplace(name, kind);
            if (counting) {
                ++lookups[kind];
                if (got.empty()) ++failures[kind];
            }
            return got;
        };
    }

    // Builds every sentence's unit list until the held names stop growing.
    void settle(std::vector<std::unique_ptr<Soundlist>>& sentences) {
        const UnitLookup look = lookup();
        size_t before = 0;
        do {
            before = held.size();
            for (auto& sounds : sentences) {
                Unitlist list;
                Build(list, *sounds, look);
            }
        } while (growing && held.size() != before);
        counting = true;
    }
};

// The selection reports each unit it could not find, after its fallbacks,
// in the log: the listing pass catches the reports sentence by sentence.
class UnfoundReports {
public:
    UnfoundReports() : captured(open_memstream(&text, &size)), saved_log(log_file) {
        if (captured) log_file = captured;
    }
    ~UnfoundReports() {
        log_file = saved_log;
        if (captured) std::fclose(captured);
        std::free(text);
    }
    UnfoundReports(const UnfoundReports&) = delete;
    UnfoundReports& operator=(const UnfoundReports&) = delete;

    // Prints and counts, per kind, the reports since the last call.
    void take(std::map<char, long>& unfound) {
        if (!captured) return;
        std::fflush(captured);
        std::istringstream fresh(std::string(text + seen, size - seen));
        seen = size;
        std::string line;
        while (std::getline(fresh, line)) {
            const char kind = kind_of(line);
            if (!kind) continue;
            ++unfound[kind];
            std::printf("# not found (%c): %s\n", kind, line.c_str());
        }
    }

private:
    static char kind_of(const std::string& line) {
        if (line.find("unit 'a' not found") != std::string::npos) return 'a';
        if (line.find("unit 'e' not found") != std::string::npos) return 'e';
        if (line.find("unit 'p' not found") != std::string::npos) return 'p';
        if (line.find("unit 'l' not found") != std::string::npos) return 'l';
        if (line.find("(Fill_Unit) : Unit not found") != std::string::npos) return 'c';
        return 0;
    }

    char* text = nullptr;
    size_t size = 0, seen = 0;
    FILE* captured;
    FILE* saved_log;
};

struct Counts {
    int sentences = 0, units = 0, failed = 0, outside = 0, lost = 0;
    std::map<char, long> used, unfound;  // per kind: units in the lists, units not found
};

// One sentence of the listing pass: its sounds, its unit list, the units
// that lie outside it and the first syllable no unit covers.
void list_sentence(Soundlist& sounds, const UnitLookup& lookup, UnfoundReports& reports, Counts& c) {
    ++c.sentences;
    std::string names;
    for (int i = 1; i <= sounds.count(); ++i) names += (i > 1 ? " " : "") + sounds.get(i)->name;
    std::printf("# %d: %s\n", c.sentences, names.c_str());
    Unitlist list;
    const int built = Build(list, sounds, lookup);
    reports.take(c.unfound);
    if (built < 1) {
        std::printf("# failed\n");
        ++c.failed;
        return;
    }
    list.print(stdout);
    const UnitSounds unit_sounds(sounds);
    const int count = unit_sounds.count();
    for (int k = 1; k <= count; ++k)
        if (is_nucleus(unit_sounds.at(k).name) && !covered(list.units(), k)) {
            std::printf("# lost syllable at sound %d %s\n", k, unit_sounds.at(k).name.c_str());
            ++c.lost;
            break;
        }
    for (const Unitinfo& u : list.units()) {
        ++c.units;
        ++c.used[u.kind];
        if (!inside(u, count)) {
            std::printf("# outside the sentence: %s %c first %d length %.1f\n", u.name.c_str(), u.kind,
                        u.first_sound, static_cast<double>(u.length));
            ++c.outside;
        }
    }
}

// The counts of --check on standard error.
void print_check(const Lookups& l, Counts& c) {
    const UnitPairs& asked = l.held;
    std::map<char, int> by_kind;
    for (const auto& a : asked) by_kind[a.second]++;
    std::fprintf(stderr, "sentences %d, units %d, failed %d, outside %d; units asked for %zu:", c.sentences, c.units,
                 c.failed, c.outside, asked.size());
    for (const auto& k : by_kind) std::fprintf(stderr, " %c %d", k.first, k.second);
    std::map<char, int> texts_by_kind;
    for (const auto& a : l.texts) texts_by_kind[a.second]++;
    std::fprintf(stderr, "; texts looked up %zu:", l.texts.size());
    for (const auto& k : texts_by_kind) std::fprintf(stderr, " %c %d", k.first, k.second);
    long all = 0, all_failed = 0;
    for (const auto& k : l.lookups) all += k.second;
    for (const auto& k : l.failures) all_failed += k.second;
    std::fprintf(stderr, "; lookups %ld, failed %ld (%.2f %%):", all, all_failed, all ? 100.0 * all_failed / all : 0.0);
    std::map<char, long> failures = l.failures;
    for (const auto& k : l.lookups)
        std::fprintf(stderr, " %c %ld/%ld", k.first, failures[k.first], k.second);
    // A unit the selection wanted counts once, whatever its fallbacks
    // asked; 'c' stands for the cluster units of the alignment.
    std::fprintf(stderr, "; units not found (of used + not found):");
    for (const char k : std::string("aeslpkvc")) {
        const long miss = c.unfound[k], have = k == 'c' ? 0 : c.used[k];
        if (miss || have) std::fprintf(stderr, " %c %ld/%ld", k, miss, miss + have);
    }
    std::fprintf(stderr, "; sentences with a lost syllable %d\n", c.lost);
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const std::string text = to_latin1(std::string(std::istreambuf_iterator<char>(std::cin), {}));
    std::vector<std::unique_ptr<Soundlist>> sentences = read_sentences(o, text);

    Lookups lookups;
    if (!lookups.open(o)) return 1;
    lookups.settle(sentences);

    Counts counts;
    {
        const UnitLookup lookup = lookups.lookup();
        UnfoundReports reports;
        for (auto& sounds : sentences) list_sentence(*sounds, lookup, reports, counts);
    }

    if (!o.asked_file.empty() && !write_pairs(o.asked_file, lookups.held)) return 1;
    if (!o.missed_file.empty() && !write_pairs(o.missed_file, lookups.missed)) return 1;
    if (o.check) {
        print_check(lookups, counts);
        if (counts.failed || counts.outside || counts.sentences == 0) return 1;
    }
    return 0;
}
