// Prints the unit list of every sentence of a German text (ISO-8859-1 or
// UTF-8 on standard input), as the engine's front end and unit selection
// make it, against a voice's unit inventory or against an index that holds
// every unit asked for.
//
//   kelvara-units [--data DIR] [--voice DIR NAME] [--asked FILE] [--check]
//
// --data     the engine's data directory (default: the one beside the program)
// --voice    the inventory DIR/NAME.ind; without it every lookup finds the
//            name it asks for, cut to what an index name holds
// --asked    writes the distinct units looked up, "name kind" per line, sorted
// --check    ends with status 1 unless every sentence's units start and end
//            inside the sentence; writes the counts to standard error
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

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
    std::string asked_file;
    bool check = false;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: kelvara-units [--data DIR] [--voice DIR NAME] [--asked FILE] [--check] < text\n");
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
        else if (a == "--check")
            o.check = true;
        else
            usage();
    }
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

// A unit's sounds lie inside the sentence's `count` sounds.
bool inside(const Unitinfo& u, int count) {
    const float start = static_cast<float>(u.first_sound) + (!u.left_border.empty() && u.left_border[0] == '&' ? 0.5f : 0.0f);
    return u.first_sound >= 1 && u.first_sound <= count && u.length >= 0 &&
           start + u.length <= static_cast<float>(count) + 1.0f;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const std::string text = to_latin1(std::string(std::istreambuf_iterator<char>(std::cin), {}));

    const std::vector<std::string> listings = sentence_listings(o, text);
    std::vector<std::unique_ptr<Soundlist>> sentences;
    for (const std::string& listing : listings) {
        sentences.push_back(std::make_unique<Soundlist>());
        if (FILE* f = fmemopen(const_cast<char*>(listing.data()), listing.size(), "r")) {
            sentences.back()->read(f);
            std::fclose(f);
        }
    }

    // Without a voice the index holds every unit name asked for: a text made
    // of phoneme symbols is found as it is; any other text (a name with a
    // border's marks) finds, as in a real index, the longest leading part
    // that is held. Held names grow while the passes ask for new ones.
    std::unique_ptr<Inventory> inventory;
    std::set<std::pair<std::string, char>> held;
    std::set<std::pair<std::string, char>> texts;  // every text looked up, names or not
    UnitLookup lookup;
    if (!o.voice_dir.empty()) {
        inventory = std::make_unique<Inventory>(o.voice_name.c_str(), o.voice_dir.c_str(), 0);
        const UnitLookup found = inventory_lookup(*inventory);
        lookup = [&held, &texts, found](const std::string& name, char kind) {
            texts.emplace(name, kind);
            std::string got = found(name, kind);
            if (is_unit_name(name)) held.emplace(name, kind);
            return got;
        };
    } else {
        lookup = [&held, &texts](const std::string& name, char kind) {
            texts.emplace(name, kind);
            if (is_unit_name(name)) {
                held.emplace(name, kind);
                return name;
            }
            for (size_t n = name.size(); n-- > 1;)
                if (held.count({name.substr(0, n), kind})) return name.substr(0, n);
            return std::string();
        };
    }
    size_t before = 0;
    do {
        before = held.size();
        for (auto& sounds : sentences) {
            Unitlist list;
            Build(list, *sounds, lookup);
        }
    } while (o.voice_dir.empty() && held.size() != before);

    int count_sentences = 0, units = 0, failed = 0, outside = 0;
    for (auto& sounds_ptr : sentences) {
        Soundlist& sounds = *sounds_ptr;
        ++count_sentences;
        std::string names;
        for (int i = 1; i <= sounds.count(); ++i) names += (i > 1 ? " " : "") + sounds.get(i)->name;
        std::printf("# %d: %s\n", count_sentences, names.c_str());
        Unitlist list;
        if (Build(list, sounds, lookup) < 1) {
            std::printf("# failed\n");
            ++failed;
            continue;
        }
        list.print(stdout);
        const int count = UnitSounds(sounds).count();
        for (const Unitinfo& u : list.units()) {
            ++units;
            if (!inside(u, count)) {
                std::printf("# outside the sentence: %s %c first %d length %.1f\n", u.name.c_str(), u.kind,
                            u.first_sound, static_cast<double>(u.length));
                ++outside;
            }
        }
    }
    const int sentences_done = count_sentences;
    const auto& asked = held;

    if (!o.asked_file.empty()) {
        FILE* f = std::fopen(o.asked_file.c_str(), "w");
        if (!f) {
            std::perror(o.asked_file.c_str());
            return 1;
        }
        for (const auto& a : asked) std::fprintf(f, "%s %c\n", a.first.c_str(), a.second);
        std::fclose(f);
    }
    if (o.check) {
        std::map<char, int> by_kind;
        for (const auto& a : asked) by_kind[a.second]++;
        std::fprintf(stderr, "sentences %d, units %d, failed %d, outside %d; units asked for %zu:", sentences_done, units,
                     failed, outside, asked.size());
        for (const auto& k : by_kind) std::fprintf(stderr, " %c %d", k.first, k.second);
        std::map<char, int> texts_by_kind;
        for (const auto& a : texts) texts_by_kind[a.second]++;
        std::fprintf(stderr, "; texts looked up %zu:", texts.size());
        for (const auto& k : texts_by_kind) std::fprintf(stderr, " %c %d", k.first, k.second);
        std::fprintf(stderr, "\n");
        if (failed || outside || sentences_done == 0) return 1;
    }
    return 0;
}
