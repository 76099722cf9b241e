// A sound listing of growing length rendered to samples with the build's
// voice: the time per sound should stay flat.

#include "morvent.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void BM_OneLongListing(benchmark::State& state) {
    // The process id goes into the temp names, so parallel runs use separate files.
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    Morvent engine(pid.c_str(), KELVARA_DATA_DIR, "/tmp/", 0, 0, 1, 0);
    engine.ChangeVoice(nullptr, "female");
    // Without an inventory there is nothing to render, and the benchmark is marked skipped.
    if (!engine.HasInventory()) {
        state.SkipWithError("the build's voice has no unit inventory (mbrola not installed)");
        return;
    }
    const std::string listing = "/tmp/" + pid + "bench.lst";
    FILE* f = std::fopen(listing.c_str(), "w");
    for (int64_t i = 0; i < state.range(0); ++i) {
        // Every twentieth sound is a pause, and the rest alternate between "m" for even i and "a"
        // for odd i: i = 0 gives "m", 1 gives "a", 19 gives "pau".
        const char* name = i % 20 == 19 ? "pau" : i % 2 ? "a" : "m";
        std::fprintf(f, "%3d %4s - %6d - %6d - 120   0 110 %3d \n", static_cast<int>(i % 1000), name, 80, 5, 80);
    }
    std::fclose(f);
    const std::string out = "/tmp/" + pid + "bench.raw";
    // Every iteration renders the same listing file to the same output.
    for (auto _ : state) engine.Process(out.c_str(), 5, listing.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
    std::remove(out.c_str());
    std::remove(listing.c_str());
    // Items are counted per sound, so the rate should stay the same at 10000, 30000 and 60000
    // sounds.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_OneLongListing)->Arg(10000)->Arg(30000)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace
