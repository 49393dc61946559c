// The command line of kestal-sim.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestal::sim {

struct SimOptions {
    std::string scenarioFile;
    std::optional<int> modules;
    std::optional<int> cycleMs;
    std::optional<double> durationS;
    std::optional<int> baud;  // the line's rate, 8N1; none: as fast as the port takes bytes
    std::string traceFile;
    bool pty = false;
    std::string ptyLink;
    std::string unixPath;
    bool help = false;
    bool version = false;
};

struct OptionsResult {
    bool ok = false;
    SimOptions options;
    std::string error;
};

OptionsResult ParseOptions(const std::vector<std::string>& args);
const char* UsageText();
std::string VersionText();

}  // namespace kestal::sim
