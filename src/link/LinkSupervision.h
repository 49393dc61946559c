// Timer 1 of the main frame, every 500 ms: the periodic save, reopening the device while the
// worker has given the link up, the link-error dialog, and the launch and periodic scans.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "link/CFTDI.h"
#include "link/LinkPort.h"
#include "settings/SettingsBlock.h"

namespace kestal {

class LinkSupervision {
  public:
    static constexpr std::chrono::milliseconds TickPeriod{500};  // timer 1

    struct Context {
        CFTDI& link;
        SettingsBlock& settings;
        LinkPort& host;
        std::function<void()> saveSettings;  // WriteSettingsFile to the frame's configPath
        std::function<void()> scanModules;   // the frame's ScanModules
    };

    explicit LinkSupervision(Context context) : c_(std::move(context)) {}

    // One tick of timer 1.
    void Tick();
    // The link-error dialog ended: ok once polling runs again, otherwise "Abort  program".
    void OnLinkErrorDialogClosed(bool ok);

    // Timer-1 ticks towards the next automatic save.
    std::int32_t autoSaveTicks = 0;
    // Consecutive ticks that found LinkState 0.
    std::int32_t offlineTicks = 0;
    // The link-error dialog is on screen.
    std::int32_t linkErrorShown = 0;
    // Ticks in LinkState 2; ScanModules sets it to 6.
    std::int32_t scanTicks = 0;

  private:
    Context c_;
};

}  // namespace kestal
