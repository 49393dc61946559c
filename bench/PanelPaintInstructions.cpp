// Instructions of painting one poll cycle's 32 panels from their recorded passes, counted by
// callgrind: the standard display and the spectrum display without and with its templates.
//
//   bench_panel_paint_instructions           runs itself under valgrind and compares
//   bench_panel_paint_instructions CASE N    (under callgrind) N measured paintings of CASE
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "CallgrindCount.h"
#include "PanelPainting.h"

namespace kestal::bench {
namespace {

constexpr int MeasuredCycles = 10;

int Paint(const PaintCase& c, int cycles, int& argc, char** argv) {
    const auto application = PaintingApplication(argc, argv);
    PanelPainting painting(c);
    painting.PaintAll();  // fonts and texts laid out
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < cycles; ++i) painting.PaintAll();
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
}

int Compare(const char* self) {
    long long perPanel[std::size(PaintCases)] = {};
    std::printf("instructions per panel painted from its recorded pass (560 x 290), callgrind\n");
    for (std::size_t i = 0; i < std::size(PaintCases); ++i) {
        const long long total = CallgrindInstructions(
            self, std::string(PaintCases[i].name) + " " + std::to_string(MeasuredCycles));
        if (total <= 0) {
            std::fprintf(stderr, "callgrind did not run (is valgrind installed?)\n");
            return 1;
        }
        perPanel[i] = total / (MeasuredCycles * MaxModules);
        std::printf("  %-28s %10lld\n", PaintCases[i].name, perPanel[i]);
    }
    std::printf("  spectrum with templates, span 128, / standard  %6.2fx\n",
                static_cast<double>(perPanel[2]) / static_cast<double>(perPanel[0]));
    std::printf("  the same, the next cycle where it changed      %6.2fx\n",
                static_cast<double>(perPanel[7]) / static_cast<double>(perPanel[5]));
    return 0;
}

}  // namespace
}  // namespace kestal::bench

int main(int argc, char** argv) {
    using namespace kestal::bench;
    if (argc == 3) {
        for (const PaintCase& c : PaintCases)
            if (std::strcmp(argv[1], c.name) == 0) return Paint(c, std::atoi(argv[2]), argc, argv);
        std::fprintf(stderr, "unknown case %s\n", argv[1]);
        return 2;
    }
    return Compare(argv[0]);
}
