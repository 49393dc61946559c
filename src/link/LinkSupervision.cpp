/*
 * Acts on the link state at each timer tick: a closed link is closed again, reopened and counted
 * towards the error dialog, while a polling link counts towards the scans. The offline count
 * restarts once a tick finds the link not closed; the scan count merely pauses outside polling.
 */
#include "link/LinkSupervision.h"

#include "settings/ConfigFile.h"

namespace kestal {

namespace {

constexpr std::int32_t OfflineTicksBeforeDialog = 24;  // the dialog comes on the 25th failing tick
constexpr std::int32_t LaunchScanTick = 6;
constexpr std::int32_t TicksPerMinute = std::chrono::minutes(1) / LinkSupervision::TickPeriod;

}  // namespace

void LinkSupervision::Tick() {
    c_.link.ShowWorkerMessages();
    if (AutoSaveTick(autoSaveTicks) && c_.saveSettings) c_.saveSettings();

    if (c_.link.LinkState.load() == LinkClosed) {
        c_.link.Close();
        c_.link.OpenByDescription(StationDescription);
        ++offlineTicks;  // also in the tick whose open succeeded
        if (offlineTicks > OfflineTicksBeforeDialog && linkErrorShown == 0) {
            linkErrorShown = 1;
            c_.host.ShowLinkErrorDialog();  // reports its end through OnLinkErrorDialogClosed
        }
    } else {
        offlineTicks = 0;
    }

    if (c_.link.LinkState.load() == LinkPolling) {
        ++scanTicks;
        if (scanTicks == LaunchScanTick && c_.settings.scanAtLaunch != 0 && c_.scanModules) c_.scanModules();
        // At 120 ticks a minute, a period of 1 is over on count 121. Restarting at 6 keeps the
        // launch scan from running again.
        if (scanTicks > c_.settings.scanPeriodMin * TicksPerMinute) {
            scanTicks = LaunchScanTick;
            if (c_.settings.periodicScan != 0 && c_.scanModules) c_.scanModules();
        }
    }
}

void LinkSupervision::OnLinkErrorDialogClosed(bool ok) {
    if (ok)
        linkErrorShown = 0;
    else
        c_.host.RequestClose();
}

}  // namespace kestal
