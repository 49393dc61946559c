// The console's own additions to what it shows (traces, markers, waterfalls, band marks ...):
// kept in additions.cfg beside current.cfg, whose byte layout other installations carry and
// which therefore never grows. A versioned text of "key = value" lines: console-wide keys
// first, then a "[panel N]" section for each panel (N from 1) that differs from the defaults.
//
// A field is one line in one of the two lists below:
//   X(member, "key", kind, default, lowest, highest)
// with kind Switch (written on/off) or Number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsBlock.h"

#define KESTAL_CONSOLE_ADDITIONS(X)             \
    X(bandMarks, "band_marks", Switch, 0, 0, 1) \
    X(notify, "notify", Switch, 0, 0, 1)

#define KESTAL_PANEL_ADDITIONS(X)                        \
    X(maxHold, "max_hold", Switch, 0, 0, 1)              \
    X(minHold, "min_hold", Switch, 0, 0, 1)              \
    X(averageSweeps, "average_sweeps", Number, 0, 0, 64) \
    X(peakMarker, "peak_marker", Switch, 0, 0, 1)        \
    X(deltaMarker, "delta_marker", Switch, 0, 0, 1)      \
    X(thresholdLine, "threshold_line", Switch, 0, 0, 1)  \
    X(waterfall, "waterfall", Switch, 0, 0, 1)           \
    X(waterfallHistory, "waterfall_history", Number, 64, 16, 256)

namespace kestal {

inline constexpr std::string_view AdditionsFileName = "additions.cfg";
// "Save settings" writes the additions beside the operator's settings file, under a name that
// the file dialogs' "*.cfg" filter does not show ("backup.cfg.additions"), and "Load settings"
// reads them from there.
std::string AdditionsCompanionPath(const std::string& settingsPath);
constexpr int AdditionsVersion = 1;

enum class AdditionKind { Switch, Number };

struct PanelAdditions {
#define KESTAL_ADDITION_MEMBER(member, key, kind, value, low, high) std::int32_t member = value;
    KESTAL_PANEL_ADDITIONS(KESTAL_ADDITION_MEMBER)
    bool operator==(const PanelAdditions&) const = default;
};

struct ConsoleAdditions {
    KESTAL_CONSOLE_ADDITIONS(KESTAL_ADDITION_MEMBER)
#undef KESTAL_ADDITION_MEMBER
    PanelAdditions panel[MaxModules];

    // Lines this console does not know (a newer console's keys, sections of other names),
    // written back as they were read, in their places: the console-wide part (panel -1 and no
    // section), a panel's section, or a section of another name.
    struct KeptLine {
        int panel = -1;
        std::string section;
        std::string line;
        bool operator==(const KeptLine&) const = default;
    };
    std::vector<KeptLine> kept;
    bool operator==(const ConsoleAdditions&) const = default;
};

// Reads text into *out, which starts from the defaults. Every value that is not acceptable
// takes its default, with a line in *problems ("additions.cfg:7: ..."); nothing is fatal.
void ParseAdditions(std::string_view text, ConsoleAdditions& out, std::vector<std::string>* problems,
                    std::string_view fileName = AdditionsFileName);
std::string FormatAdditions(const ConsoleAdditions& a);

// Unreadable and Partial (a file too long to be ours, read up to its limit): the console does
// not write over it.
enum class AdditionsRead { Loaded, Missing, Unreadable, Partial };
// The file at path into *out (the defaults when it is missing or unreadable); a problem of the
// file as a whole (unreadable, too long) is a line in *problems as well. Of an unreadable file
// that line names only the file and the reason: what follows is the caller's to say.
AdditionsRead ReadAdditions(const std::string& path, ConsoleAdditions& out,
                            std::vector<std::string>* problems);
// Replaces the file as a save of current.cfg does (0600 when new); false with *error when not.
bool WriteAdditions(const std::string& path, const ConsoleAdditions& a, std::string* error);

}  // namespace kestal
