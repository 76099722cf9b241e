// The normaliser's token pass over growing texts: the time per byte should
// stay flat (the pass is linear in its input).

#include "vv.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Holds a temp directory with the list files the normaliser is built on; they are written once and
// removed when the static owner is destroyed at exit.
struct Lists {
    std::string dir;
    Lists() {
        char tmpl[] = "/tmp/kelvara-bench-XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        write("morvent.zhl", "1 ein\n2 zwei\n3 drei\n4 vier\n5 f\xFCnf\n6 sechs\n7 sieben\n8 acht\n9 neun\n10 zehn\n"
                             "20 zwanzig\n30 drei\xDFig\n40 vierzig\n50 f\xFCnfzig\n");
        write("morvent.dtm", "1 erste\n2 zweite\n3 dritte\n");
        write("morvent.smb", "% Prozent\n- bis\n/ durch\n");
        std::string abk, ehe;
        // 400 made-up abbreviations and 80 made-up units give the lists some size; the entries the
        // sentence needs come after them.
        for (int i = 0; i < 400; ++i) abk += "Abk" + std::to_string(i) + ". Abk\xFCrzung\n";
        for (int i = 0; i < 80; ++i) ehe += "u" + std::to_string(i) + " Einheit\n";
        write("morvent.abk", abk + "ca. circa\nNr. Nummer\n");
        write("morvent.ehe", ehe + "km Kilometer\nEUR Euro\n");
    }
    ~Lists() {
        // The directory still holds the lists and the token file, so it is removed with rm -rf; a
        // failure is only reported.
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    }
    void write(const char* name, const std::string& text) const {
        FILE* f = std::fopen((dir + name).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
};

void BM_TokenPass(benchmark::State& state) {
    // Static, so the lists are written on the first run and reused by every size.
    static const Lists lists;
    VV vv(lists.dir.c_str());
    const std::string sentence = "Am 3. Mai fuhren ca. 25.000 Menschen 12,5 km weit, Nr. 7 kam zu 5% (3-4 EUR). ";
    std::string text;
    while (text.size() < static_cast<size_t>(state.range(0))) text += sentence;
    const std::string token_file = lists.dir + "bench.tmp";
    for (auto _ : state) {
        // Each iteration runs the pass over the whole text and closes the returned stream when
        // there is one.
        FILE* f = vv.next_input("STRING", text.c_str(), 0, "", token_file.c_str());
        benchmark::DoNotOptimize(f);
        if (f) std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
// The sizes are 1 KiB, 8 KiB, 64 KiB and 512 KiB.
BENCHMARK(BM_TokenPass)->RangeMultiplier(8)->Range(1 << 10, 1 << 19);

}  // namespace
