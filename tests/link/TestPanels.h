// The 32 panels as the link layer sees them, without the monitor layer above it: a report
// hand-over and an alarm flag each, behind the same panel guard the frame's panels use.
#pragma once

#include <atomic>
#include <mutex>

#include "link/LinkPort.h"
#include "link/PanelGuard.h"
#include "settings/SettingsBlock.h"

namespace kestal::test {

class TestPanels final : public LinkPanels {
  public:
    TestPanels() { Create(); }

    LinkPanel* LinkPanelOf(int module) override {
        return created_ && module >= 0 && module < MaxModules ? &panels_[module] : nullptr;
    }
    bool TryUseLinkPanel(int module, FunctionRef<void(LinkPanel&)> fn) override {
        if (!guard.TryTake()) return false;
        if (LinkPanel* panel = LinkPanelOf(module)) fn(*panel);
        guard.Release();
        return true;
    }

    // Window thread: the rebuild of the frame's panels, as far as the worker can tell.
    void Destroy() {
        guard.HoldForRebuild();
        created_ = false;
    }
    void Create() {
        created_ = true;
        guard.Free();
    }

    ReportValues Report(int module) {
        ReportValues copy;
        panels_[module].WithReportValues([&](ReportValues& v) { copy = v; });
        return copy;
    }
    void SetReport(int module, FunctionRef<void(ReportValues&)> change) {
        panels_[module].WithReportValues(change);
    }
    void SetAlarm(int module, bool active) { panels_[module].alarm.store(active); }

    PanelGuard guard;

  private:
    struct Panel final : LinkPanel {
        void WithReportValues(FunctionRef<void(ReportValues&)> fn) override {
            std::lock_guard lock(mutex);
            fn(values);
        }
        bool AlarmActive() const override { return alarm.load(); }

        std::mutex mutex;
        ReportValues values;
        std::atomic<bool> alarm{false};
    };

    Panel panels_[MaxModules];
    bool created_ = false;  // window thread only
};

}  // namespace kestal::test
