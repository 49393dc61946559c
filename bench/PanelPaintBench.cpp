// Painting one poll cycle's 32 panels from their recorded passes: the standard display and the
// spectrum display with and without its two templates.
#include <benchmark/benchmark.h>

#include "PanelPainting.h"

namespace kestal::bench {
namespace {

void PaintPanels(benchmark::State& state) {
    const PaintCase& c = PaintCases[state.range(0)];
    PanelPainting painting(c);
    for (auto _ : state) painting.PaintAll();
    state.SetLabel(c.name);
}
BENCHMARK(PaintPanels)->DenseRange(0, std::size(PaintCases) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestal::bench

int main(int argc, char** argv) {
    const auto application = kestal::bench::PaintingApplication(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
