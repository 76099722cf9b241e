// The whole pipeline over one sentence of growing length: the time per word
// should stay flat (no stage may walk the sentence once per sound).

#include "morvent.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void BM_OneLongSentence(benchmark::State& state) {
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    Morvent engine(pid.c_str(), KELVARA_DATA_DIR, "/tmp/", 0, 0, 1, 1);
    engine.ChangeVoice(nullptr, "female");
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) text += "Haus ";
    const std::string out = "/tmp/" + pid + "bench.pho";
    for (auto _ : state) engine.Process(out.c_str(), kMbrolaLines + kTextInput, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr);
    std::remove(out.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_OneLongSentence)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

}  // namespace
