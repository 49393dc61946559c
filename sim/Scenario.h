// What a simulated base station does and when: a header (modules, answer delay, adaptation time)
// and a timeline of events counted from the first order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestal::sim {

using Millis = std::int64_t;

enum class Ident : std::uint8_t { None = 0, Dect = 1, Gsm = 2, Bluetooth = 3, Wlan = 4 };

enum class EventKind {
    RaiseDc,   // value: quarter-dB above the background, 0 ends it
    RaiseAc,   // value: quarter-dB
    SetIdent,  // ident
    SignalOn,  // mhz, width, level
    SignalOff,
    Lost,
    Back,
    Battery,  // value: battery code
    Mains,
    Disconnect,  // length
    Stall,       // length
    Short,
    Garbage,  // value: byte count
    NoTerm,
};

struct ScenarioEvent {
    Millis at = 0;  // after the first order
    EventKind kind = EventKind::Lost;
    int module = 0;
    int value = 0;
    Ident ident = Ident::None;
    double mhz = 0.0;
    int width = 0;
    int level = 0;
    Millis length = 0;
    int line = 0;
};

struct Scenario {
    int modules = 2;
    int cycleMs = 500;
    int adaptS = 20;
    std::vector<ScenarioEvent> events;  // in the order of their times, file order within one time
};

struct ScenarioResult {
    bool ok = false;
    Scenario scenario;
    std::string error;  // "line N: what is wrong"
};

// The largest scenario file read; a longer one, or anything but a regular file, is refused.
inline constexpr std::int64_t MaxScenarioBytes = 1 << 20;

ScenarioResult ParseScenario(std::string_view text);
ScenarioResult LoadScenario(const std::string& path);

// The station that `sim` without a file runs: four modules and their first two minutes.
std::string_view DemoScenarioText();
Scenario DemoScenario();

}  // namespace kestal::sim
