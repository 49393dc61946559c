// kestal-sim: a simulated base station on a pty or a Unix socket.
#include <csignal>
#include <cstdio>
#include <limits>

#include "cli/ProgramText.h"
#include "sim/BaseStation.h"
#include "text/TerminalText.h"
#include "tool/Options.h"
#include "tool/Serve.h"
#include "tool/TraceFile.h"

namespace {

std::atomic<bool> stopRequested{false};

// Does no more than an atomic store, which a signal handler may do; the loop in Serve sees it on
// its next pass.
void RequestStop(int) {
    stopRequested.store(true);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kestal::sim;
    // Taken first, so that trace times and --duration both count from the program's start.
    const Millis startedAt = MonotonicMs();
    const auto parsed = ParseOptions({argv + 1, argv + argc});
    if (!parsed.ok) {
        const std::string answer =
            kestal::cli::UsageErrorText(kestal::cli::ProgramName(argv[0], "kestal-sim"), parsed.error);
        std::fputs(answer.c_str(), stderr);
        // Status 2 stands for bad usage, a bad scenario or an unwritable trace, 1 for a port that
        // cannot open.
        return 2;
    }
    const SimOptions& o = parsed.options;
    if (o.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (o.version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }

    ScenarioResult loaded;
    if (o.scenarioFile.empty()) {
        loaded = ParseScenario(DemoScenarioText());
    } else {
        loaded = LoadScenario(o.scenarioFile);
    }
    if (!loaded.ok) {
        std::fprintf(stderr, "kestal-sim: %s: %s\n", kestal::TerminalText(o.scenarioFile).c_str(),
                     loaded.error.c_str());
        return 2;
    }
    Scenario scenario = loaded.scenario;
    if (o.modules) scenario.modules = *o.modules;
    if (o.cycleMs) scenario.cycleMs = *o.cycleMs;

    BaseStation station(scenario);
    TraceFile trace;
    if (!o.traceFile.empty()) {
        if (!trace.Open(o.traceFile, startedAt)) {
            std::fprintf(stderr, "kestal-sim: cannot write %s\n", kestal::TerminalText(o.traceFile).c_str());
            return 2;
        }
        // The callback refers to trace, which lives until main returns and so outlasts the loop.
        station.SetTrace([&trace](Millis now, char dir, std::span<const std::uint8_t> bytes) {
            trace.Write(now, dir, bytes);
        });
    }

    // Both ports are built but only the chosen one is opened; the other's destructor finds no
    // descriptor to close.
    PtyPort pty(o.ptyLink);
    SocketPort socket(o.unixPath);
    ConsolePort& port = o.pty ? static_cast<ConsolePort&>(pty) : socket;
    std::string error;
    if (!port.Open(error)) {
        std::fprintf(stderr, "kestal-sim: %s\n", kestal::TerminalText(error).c_str());
        return 1;
    }

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    // A write to a console that has gone then returns an error and does not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Without --duration the end lies at the largest Millis, which the clock does not reach; 2.5
    // seconds add 2500.
    const Millis endAt = o.durationS ? startedAt + static_cast<Millis>(*o.durationS * 1000.0)
                                     : std::numeric_limits<Millis>::max();
    return Serve(station, port, LineRate(o.baud.value_or(0)), endAt, stopRequested);
}
