// Writes the current.cfg of a console that scripts/console-cpu.sh measures: the settings a first
// run with 32 modules leaves, the main window over the whole of a 3840 x 2160 screen and the 32
// panels 566 x 316 side by side, six to a row, none covering another, in the display asked for.
// spectrum-extras (scripts/spectrum-extras-cpu.sh) adds an additions.cfg beside FILE with max
// and min hold and a waterfall of 64 sweeps on every panel, which spaces the rows by those 64
// rows more, on a screen 2600 high.
//
//   bench_console_settings FILE standard|spectrum|spectrum-templates|spectrum-extras
#include <cstdio>
#include <string>

#include "app/FrameRules.h"
#include "settings/Additions.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"
#include "settings/WriteTarget.h"

namespace {

constexpr int ScreenWidth = 3840;
constexpr int ScreenHeight = 2160;
constexpr int PanelWidth = 566;
constexpr int PanelHeight = 316;
constexpr int PanelsPerRow = 6;
constexpr int ExtrasWaterfallRows = 64;
constexpr int ExtrasScreenHeight = 2600;

}  // namespace

int main(int argc, char** argv) {
    using namespace kestal;
    const std::string view = argc == 3 ? argv[2] : "";
    const bool extras = view == "spectrum-extras";
    if (view != "standard" && view != "spectrum" && view != "spectrum-templates" && !extras) {
        std::fprintf(stderr, "usage: %s FILE standard|spectrum|spectrum-templates|spectrum-extras\n",
                     argv[0]);
        return 2;
    }
    SettingsBlock s{};
    FactorySettings(s, ScreenHeight, [&s] { s.modeFlags = ModeAdaptation; });
    FirstRunChoice choice;
    choice.selectedEntry = MaxModules - 2;  // "32"
    choice.noShow = true;
    ApplyFirstRunOK(s, choice);
    s.firstRunDone = 1;

    s.mainWindowRect = Rect{0, 0, ScreenWidth, extras ? ExtrasScreenHeight : ScreenHeight};
    const int rowHeight = PanelHeight + 24 + (extras ? ExtrasWaterfallRows : 0);
    for (int m = 0; m < MaxModules; ++m) {
        const int left = 10 + (PanelWidth + 34) * (m % PanelsPerRow);
        const int top = 80 + rowHeight * (m / PanelsPerRow);
        s.panelRect[m] = Rect{left, top, left + PanelWidth, top + PanelHeight};
    }
    s.spectrumView = view == "standard" ? 0 : 1;  // the console starts in the standard display all the same
    s.showMainTemplate = s.showDynamicTemplate = view == "spectrum-templates" ? 1 : 0;

    std::string error;
    if (!WriteSettingsFile(argv[1], s, {}, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!extras) return 0;
    ConsoleAdditions additions;
    for (PanelAdditions& p : additions.panel) {
        p.maxHold = p.minHold = p.waterfall = 1;
        p.waterfallHistory = ExtrasWaterfallRows;
    }
    const std::string folder = FolderOf(argv[1]);
    if (!WriteAdditions(folder + "/" + std::string(AdditionsFileName), additions, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
