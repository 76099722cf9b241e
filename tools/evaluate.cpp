// Runs the words of a reference list through the engine's lexical
// transcription and compares the results with the reference
// transcriptions: word, phoneme and stress accuracy.
//
//   evaluate [--rules-only] [--data DIR] [--every N] [--show N] REFERENCE
//   evaluate --candidates FILE [--every N] [--show N] REFERENCE
//   evaluate --held-out SEED --data DIR [--show N] [--lextool PATH]
//
// --held-out measures words the lexicon lacks: a tenth of the Wiktionary
// lemmas (DIR/lexicon/morvent-wiktionary.lex), chosen by the seed, is left
// out of a lexicon built for the run in a temporary directory (with the
// lextool beside this program), and the full front end is scored on them.
//
// --candidates scores another system's transcriptions ("word TAB
// transcription", in the engine's notation) on the same reference; words
// without a candidate are left out.
//
// REFERENCE holds "word TAB classes TAB transcription" (a lexicon source) or
// "word TAB transcription" lines; '#' starts a comment. Both sides are
// syllabified the same way and compared without borders, stress marks and
// glottal stops; 6, R and r count as one sound.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "letters.h"
#include "phonemes.h"
#include "lexem.h"
#include "lexicon.h"
#include "ptrax.h"

namespace {

struct Options {
    bool rules_only = false;
    std::string data_dir;
    std::string reference;
    std::string candidates;
    size_t every = 1;
    size_t show = 0;
    bool held_out = false;
    unsigned long seed = 0;
    std::string lextool;
};

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return f;
        start = tab + 1;
    }
}

// The sounds of a syllabified transcription, marks removed.
std::vector<std::string> sounds(const std::string& syllabified) {
    std::vector<std::string> out;
    const char* p = syllabified.c_str();
    while (*p) {
        if (std::strchr("|',?<", *p)) {
            ++p;
            continue;
        }
        if (*p == 'R' || *p == 'r') {
            out.push_back("r");
            ++p;
            continue;
        }
        const char* start = p;
        if (scan_phoneme(p) < 0) ++p;
        out.emplace_back(start, p);
    }
    return out;
}

// Index of the vowel group that carries the primary stress, or -1.
int stressed_nucleus(const std::string& s) {
    int groups = 0;
    bool in_vowel = false, pending = false;
    for (char c : s) {
        if (c == '\'') pending = true;
        const bool v = std::strchr("aeiouEIOUY29@", c) != nullptr && c != '\0';
        if (v && !in_vowel) {
            if (pending) return groups;
            ++groups;
        }
        if (c == '|') in_vowel = false;
        else in_vowel = v || (in_vowel && c == ':');
    }
    return -1;
}

size_t edit_distance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

std::string joined(const std::vector<std::string>& s) {
    std::string r;
    for (const auto& x : s) r += x;
    return r;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rules-only") o.rules_only = true;
        else if (a == "--data" && i + 1 < argc) o.data_dir = argv[++i];
        else if (a == "--candidates" && i + 1 < argc) o.candidates = argv[++i];
        else if (a == "--every" && i + 1 < argc) o.every = std::max(1L, std::atol(argv[++i]));
        else if (a == "--show" && i + 1 < argc) o.show = static_cast<size_t>(std::atol(argv[++i]));
        else if (a == "--held-out" && i + 1 < argc) {
            o.held_out = true;
            o.seed = std::strtoul(argv[++i], nullptr, 10);
        } else if (a == "--lextool" && i + 1 < argc) o.lextool = argv[++i];
        else if (!a.empty() && a[0] != '-' && o.reference.empty()) o.reference = a;
        else return false;
    }
    if (!o.data_dir.empty() && o.data_dir.back() != '/') o.data_dir += '/';
    if (o.held_out) {
        if (o.reference.empty()) o.reference = o.data_dir + "lexicon/morvent-wiktionary.lex";
        return !o.data_dir.empty() && o.candidates.empty() && !o.rules_only;
    }
    return !o.reference.empty() && (!o.data_dir.empty() || !o.candidates.empty());
}

// Whether a lemma belongs to the held-out tenth: a hash of the seed and the
// lower-cased spelling, so that Weg and weg go together and the choice does
// not depend on the order or number of the other lines.
bool is_held_out(const std::string& word, unsigned long seed) {
    uint64_t h = 1469598103934665603ull ^ seed;
    for (char c : word) {
        const unsigned char u = static_cast<unsigned char>(c);
        h ^= (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7) ? u + 32 : u;
        h *= 1099511628211ull;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h % 10 == 0;
}

// A data directory for the held-out run: every file of the real one linked,
// and a main lexicon built without the held-out lines. Empty on failure.
class HeldOutData {
public:
    HeldOutData(const Options& o, const std::string& program) {
        char pattern[] = "/tmp/kelvara-evaluate-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir = std::string(pattern) + "/";
        DIR* d = opendir(o.data_dir.c_str());
        if (!d) {
            fail("cannot read " + o.data_dir);
            return;
        }
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            struct stat st;
            if (name == "morvent.sce" || stat((o.data_dir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            std::string target = o.data_dir + name;
            if (target[0] != '/') {
                char cwd[4096];
                if (getcwd(cwd, sizeof cwd)) target = std::string(cwd) + "/" + target;
            }
            if (symlink(target.c_str(), (dir + name).c_str()) == 0) links.push_back(dir + name);
        }
        closedir(d);
        std::ifstream in(o.reference, std::ios::binary);
        std::ofstream kept(dir + "held-in.lex", std::ios::binary);
        if (!in || !kept) {
            fail("cannot read " + o.reference);
            return;
        }
        std::string line;
        std::ofstream out(dir + "held-out.lex", std::ios::binary);
        while (std::getline(in, line)) {
            const std::string word = line.substr(0, line.find('\t'));
            const bool out_of_lexicon = !line.empty() && line[0] != '#' && is_held_out(word, o.seed);
            (out_of_lexicon ? out : kept) << line << "\n";
        }
        kept.close();
        out.close();
        std::string tool = o.lextool;
        if (tool.empty()) {
            const size_t slash = program.rfind('/');
            tool = (slash == std::string::npos ? std::string("./") : program.substr(0, slash + 1)) + "lextool";
        }
        const std::string command = "'" + tool + "' build '" + dir + "morvent.sce' '" + o.data_dir +
                                    "lexicon/morvent-core.lex' '" + dir + "held-in.lex' >/dev/null";
        if (std::system(command.c_str()) != 0) {
            fail("lextool failed: " + command);
            return;
        }
        ok = true;
    }
    ~HeldOutData() {
        for (const std::string& l : links) unlink(l.c_str());
        for (const char* f : {"held-in.lex", "held-out.lex", "morvent.sce", "morvent.scf"}) unlink((dir + f).c_str());
        if (!dir.empty()) rmdir(dir.c_str());
    }
    bool ok = false;
    std::string dir;

private:
    void fail(const std::string& why) { std::cerr << "evaluate: " << why << "\n"; }
    std::vector<std::string> links;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::cerr << "usage: evaluate [--rules-only] --data DIR | --candidates FILE [--every N] [--show N] REFERENCE\n"
                     "       evaluate --held-out SEED --data DIR [--show N] [--lextool PATH]\n";
        return 2;
    }
    std::unique_ptr<HeldOutData> held;
    if (o.held_out) {
        held = std::make_unique<HeldOutData>(o, argv[0]);
        if (!held->ok) return 1;
        o.reference = held->dir + "held-out.lex";
        o.data_dir = held->dir;
    }
    std::ifstream in(o.reference, std::ios::binary);
    if (!in) {
        std::cerr << "evaluate: cannot read " << o.reference << "\n";
        return 1;
    }
    std::unique_ptr<PTRA> rules;
    std::unique_ptr<TLexicon> lexicon;
    std::unordered_map<std::string, std::string> candidates;
    if (!o.candidates.empty()) {
        std::ifstream c(o.candidates, std::ios::binary);
        if (!c) {
            std::cerr << "evaluate: cannot read " << o.candidates << "\n";
            return 1;
        }
        std::string l;
        while (std::getline(c, l)) {
            auto f = split_tabs(l);
            if (f.size() >= 2 && !f[1].empty()) candidates[f[0]] = f[1];
        }
    } else if (o.rules_only)
        rules = std::make_unique<PTRA>(o.data_dir, "morvent");
    else
        lexicon = std::make_unique<TLexicon>(o.data_dir.c_str());

    size_t words = 0, correct = 0, ref_sounds = 0, errors = 0, stress_ok = 0, shown = 0, line_no = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line_no++ % o.every) continue;
        auto f = split_tabs(line);
        if (f.size() < 2 || f[0].empty()) continue;
        const std::string& word = f[0];
        const std::string& ref_text = f.size() >= 3 ? f[2] : f[1];
        std::string ours, how;
        if (!o.candidates.empty()) {
            auto hit = candidates.find(word);
            if (hit == candidates.end()) continue;
            ours = PTRA::accents(PTRA::syllabify(hit->second, false));
        } else if (rules) {
            auto t = rules->transcribe(word);
            ours = t ? PTRA::accents(PTRA::syllabify(*t, true)) : std::string();
        } else {
            TLexem lexem(word);
            lexicon->transcribe(lexem, 1);
            ours = lexem.Transcription();
            how = lexem.Lemma();
        }
        std::string ref = ref_text.find('\'') != std::string::npos ? ref_text : "'" + ref_text;
        ref = PTRA::syllabify(ref, false);
        auto a = sounds(ours), b = sounds(ref);
        size_t d = edit_distance(a, b);
        ++words;
        ref_sounds += b.size();
        errors += d;
        if (d == 0) ++correct;
        if (stressed_nucleus(ours) == stressed_nucleus(ref)) ++stress_ok;
        if (d && shown < o.show) {
            if (shown == 0)
                std::cout << "word\tour sounds\treference sounds\tour transcription\treference transcription"
                          << (how.empty() ? "" : "\tstrategy") << "\n";
            ++shown;
            std::cout << word << "\t" << joined(a) << "\t" << joined(b) << "\t" << ours << "\t" << ref;
            if (!how.empty()) std::cout << "\t" << how;
            std::cout << "\n";
        }
    }
    if (!words) {
        std::cerr << "evaluate: no words in " << o.reference << "\n";
        return 1;
    }
    if (o.held_out) std::printf("held-out tenth, seed %lu: ", o.seed);
    std::printf("words %zu  word accuracy %.1f%%  phoneme accuracy %.1f%%  stress accuracy %.1f%%\n", words,
                100.0 * correct / words, ref_sounds ? 100.0 * (1.0 - double(errors) / ref_sounds) : 0.0,
                100.0 * stress_ok / words);
    return 0;
}
