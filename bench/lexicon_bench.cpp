// Load and search of a lexicon of 100,000 entries: the whole file in one
// read with its line index built in one pass, and one binary search per word.

#include "byte_table.h"
#include "newtable.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The entry count serves both the fixture's file and its list of words to search.
constexpr int kEntries = 100000;

// Made-up but plausible words: syllables drawn from a fixed list.
std::string make_word(unsigned n) {
    // Each base-26 digit of n, lowest first, picks one syllable, so n = 27 gives "be" then "be".
    // The do-while gives n = 0 one syllable too. Different n can still spell the same word.
    static const char* const syllables[] = {"ab", "be", "ber", "ch", "da", "ei", "fa", "ge", "hau", "ke", "lin",
                                            "mo", "ne", "or", "pu", "rei", "sch", "te", "um", "ver", "wa", "zu",
                                            "\xFC" "b", "\xE4r", "\xDF" "e", "st"};
    std::string w;
    do {
        w += syllables[n % 26];
        n /= 26;
    } while (n);
    // Only an ASCII lowercase first byte is raised, by subtracting 32: "bebe" becomes "Bebe", and
    // a first byte outside a to z stays as it is.
    w[0] = static_cast<char>(w[0] >= 'a' && w[0] <= 'z' ? w[0] - 32 : w[0]);
    return w;
}

struct Fixture {
    std::string dir;
    std::vector<std::string> words;
    Fixture() {
        char tmpl[] = "/tmp/kelvara-bench-XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        struct Entry {
            std::string key, line;
        };
        std::vector<Entry> entries;
        for (unsigned i = 0; i < kEntries; ++i) {
            // The words list keeps generation order, unsorted, for the searches.
            std::string w = make_word(i * 7919u + 13u);
            words.push_back(w);
            entries.push_back({make_search_key(w, true, true), w + "\tNOM\t'haUs\n"});
        }
        // Keys are compared as unsigned bytes, so bytes above 0x7F sort after ASCII; the stable
        // sort keeps words with equal keys in generation order.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end(),
                                                [](char x, char y) { return (unsigned char)x < (unsigned char)y; });
        });
        std::string data;
        for (const Entry& e : entries) data += e.line;
        // The whole text goes through lexicon_substitute before it is written.
        lexicon_substitute(data);
        FILE* f = std::fopen((dir + "bench.sce").c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    ~Fixture() {
        // The file goes first, since rmdir removes only an empty directory.
        std::remove((dir + "bench.sce").c_str());
        rmdir(dir.c_str());
    }
};

Fixture& fixture() {
    // The fixture is built on first use and shared by all three benchmarks.
    static Fixture f;
    return f;
}

void BM_LexiconLoad(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Each iteration builds a whole table, so the time measured is one full load.
        Newtable t(f.dir, "bench");
        benchmark::DoNotOptimize(t.Words());
    }
}
BENCHMARK(BM_LexiconLoad)->Unit(benchmark::kMillisecond);

void BM_LexiconSearch(benchmark::State& state) {
    Fixture& f = fixture();
    Newtable t(f.dir, "bench");
    size_t i = 0;
    for (auto _ : state) {
        // A range(0) of 0 or 1 picks the flag. Stepping i by 7 spreads the searched words over the
        // list.
        benchmark::DoNotOptimize(t.Lexsearch(f.words[i], state.range(0) != 0));
        i = (i + 7) % f.words.size();
    }
}
BENCHMARK(BM_LexiconSearch)->Arg(0)->Arg(1);

void BM_LexiconMiss(benchmark::State& state) {
    Fixture& f = fixture();
    Newtable t(f.dir, "bench");
    // No syllable begins with x, so no generated word begins with X, and every search misses.
    for (auto _ : state) benchmark::DoNotOptimize(t.Lexsearch("Xylophonorchester", false));
}
BENCHMARK(BM_LexiconMiss);

}  // namespace
