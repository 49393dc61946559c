/*
 * Prepares the panels and settings for a scan, then raises the request that BuildPollFrame turns
 * into a scan frame. Modules already enabled or taken offline keep their state.
 */
#include "link/ModuleScan.h"

#include "settings/SharedSettings.h"

namespace kestal {

namespace {

constexpr std::int32_t ScanTicksAfterScan = 6;  // restarts the period and rules out a launch scan

}  // namespace

void ScanModules(const ScanContext& c) {
    c.scanTicks = ScanTicksAfterScan;
    SettingsBlock& s = c.settings;
    const int moduleCount = ModuleCountBound(s);
    for (int i = 0; i < moduleCount; ++i) {
        if (LinkPanel* panel = c.panels.LinkPanelOf(i))
            panel->WithReportValues([](ReportValues& v) { v.missedReports = 0; });
        if (SharedSettings(s).moduleEnabled(i).load() == 0 &&
            SharedSettings(s).moduleOffline(i).load() == 0) {
            c.host.ShowPanel(i, true);
            SharedSettings(s).moduleEnabled(i).store(1);
        }
    }
    // Raised last, so the worker sees the request only after the loop has reset the counts and
    // enabled the modules.
    SharedSettings(s).scanRequest().store(1);
    if (c.host.IsForeground()) c.host.ShowScanProgress();
}

}  // namespace kestal
