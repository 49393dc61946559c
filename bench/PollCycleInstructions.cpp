// Instructions of one poll cycle, counted by callgrind: an empty alarm list, and the same
// scanner reports on a list of their 32 entries and on a full one. Times wander from run to
// run; instruction counts do not. The list's cost is full against 32 entries: the same
// reports, only the list differs. Against the empty list the scanner reports also cost their
// texts (frequency and record).
//
//   bench_poll_cycle_instructions            runs itself under valgrind and compares
//   bench_poll_cycle_instructions CASE N     (under callgrind) N measured cycles of CASE
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CallgrindCount.h"
#include "PollCycleConsole.h"

namespace kestal::bench {
namespace {

constexpr int MeasuredCycles = 20;

int RunCycles(ListFill fill, int cycles) {
    auto console = std::make_unique<Console>(fill);
    for (int i = 0; i < 10; ++i) console->Cycle();  // past the first reports
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < cycles; ++i) console->Cycle();
    CALLGRIND_TOGGLE_COLLECT;
    std::filesystem::remove(PollCycleLogPath());
    return 0;
}

long long Collected(const char* self, const char* which) {
    return CallgrindInstructions(self, std::string(which) + " " + std::to_string(MeasuredCycles));
}

int Compare(const char* self) {
    const long long empty = Collected(self, "empty");
    const long long few = Collected(self, "32");
    const long long full = Collected(self, "full");
    if (empty <= 0 || few <= 0 || full <= 0) {
        std::fprintf(stderr, "callgrind did not run (is valgrind installed?)\n");
        return 1;
    }
    const auto ratio = [](long long a, long long b) {
        return static_cast<double>(a) / static_cast<double>(b);
    };
    std::printf("instructions per poll cycle (32 decodes + 32 passes), callgrind\n");
    std::printf("  empty alarm list, quiet reports      %10lld\n", empty / MeasuredCycles);
    std::printf("  scanner reports, 32 entries          %10lld\n", few / MeasuredCycles);
    std::printf("  scanner reports, 16000 entries       %10lld\n", full / MeasuredCycles);
    std::printf("  full list / 32 entries               %10.3fx\n", ratio(full, few));
    std::printf("  full list / empty list, quiet        %10.3fx\n", ratio(full, empty));
    return 0;
}

}  // namespace
}  // namespace kestal::bench

int main(int argc, char** argv) {
    using namespace kestal::bench;
    if (argc == 3) {
        const std::string which = argv[1];
        const ListFill fill = which == "full" ? ListFill::Full
                              : which == "32" ? ListFill::OnePerModule
                                              : ListFill::Empty;
        return RunCycles(fill, std::atoi(argv[2]));
    }
    return Compare(argv[0]);
}
