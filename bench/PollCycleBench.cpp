// The poll cycle timed: an empty alarm list; scanner reports on one entry per module and on all 16000.
#include <benchmark/benchmark.h>

#include "PollCycleConsole.h"

namespace kestal::bench {
namespace {

void PollCycle(benchmark::State& state) {
    const auto fill = static_cast<ListFill>(state.range(0));
    auto console = std::make_unique<Console>(fill);
    for (int i = 0; i < 10; ++i) console->Cycle();  // past the first reports
    for (auto _ : state) console->Cycle();
    state.SetLabel(fill == ListFill::Empty          ? "empty alarm list"
                   : fill == ListFill::OnePerModule ? "32 entries"
                                                    : "16000 entries");
    std::filesystem::remove(PollCycleLogPath());
}
BENCHMARK(PollCycle)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestal::bench
