// A module panel: its ModuleState, and the hand-over of report values from the polling worker.
#pragma once

#include <mutex>

#include "link/LinkPort.h"
#include "monitor/ModuleState.h"
#include "monitor/SpectrumExtras.h"

namespace kestal {

class CDlgKestal final : public LinkPanel {
  public:
    explicit CDlgKestal(int moduleIndex) : state(moduleIndex) {}
    CDlgKestal(const CDlgKestal&) = delete;
    CDlgKestal& operator=(const CDlgKestal&) = delete;

    // Window thread: everything the update pass works on.
    ModuleState state;
    // Window thread: the console's additions to the spectrum display (holds, markers, waterfall).
    SpectrumExtras extras;

    // Any thread: runs fn on the worker's copy of the report values under the panel's lock.
    // The worker decodes through it; the window thread uses it to change missedReports (scan)
    // or to read the values the pass has not taken over yet.
    template <class Fn>
    decltype(auto) WithReport(Fn&& fn) {
        std::lock_guard lock(reportMutex_);
        return fn(latest_);
    }

    void WithReportValues(FunctionRef<void(ReportValues&)> fn) override { WithReport(fn); }
    bool AlarmActive() const override { return state.alarmActive.load() != 0; }

    // Window thread, at the start of a pass: the values of the latest report, as a whole.
    void TakeReport() {
        std::lock_guard lock(reportMutex_);
        static_cast<ReportValues&>(state) = latest_;
    }

  private:
    std::mutex reportMutex_;
    ReportValues latest_;
};

}  // namespace kestal
