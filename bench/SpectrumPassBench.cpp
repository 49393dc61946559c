// The spectrum display's passes of 32 panels after one poll cycle: templates, bars, readout and
// strip, with averaging (span 16) and without (span 128), with and without background subtraction.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "PanelPasses.h"
#include "monitor/NullCanvas.h"

namespace kestal::bench {
namespace {

void SpectrumPasses(benchmark::State& state) {
    NullCanvas canvas{560, 290};
    const PanelPassOptions options{true, static_cast<int>(state.range(0)), true, state.range(1) != 0};
    auto passes = std::make_unique<PanelPasses>(
        options, (std::filesystem::temp_directory_path() / "kestal-bench-spectrum.dat").string(), canvas);
    for (auto _ : state) passes->Cycle(canvas);
    state.SetLabel(std::string("span ") + std::to_string(state.range(0)) +
                   (state.range(1) ? ", subtracting" : ""));
}
BENCHMARK(SpectrumPasses)->Args({16, 0})->Args({128, 0})->Args({128, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestal::bench
