// The 32 module panels and CMainFrame::panelGuard, which keeps the polling worker off panels
// that are being destroyed or rebuilt, and the counters the frame keeps across rebuilds.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "link/LinkPort.h"
#include "link/PanelGuard.h"
#include "monitor/CDlgKestal.h"
#include "monitor/ModuleState.h"

namespace kestal {

class PanelSet final : public LinkPanels {
  public:
    PanelSet() = default;
    ~PanelSet() { Destroy(); }
    PanelSet(const PanelSet&) = delete;
    PanelSet& operator=(const PanelSet&) = delete;

    // Window thread: constructs the 32 panels with their kept counters and frees the guard.
    void Create();
    // Window thread: waits in 30-ms steps until the worker has let go of the panels, keeps
    // their counters and destroys them. Nothing happens while there are no panels.
    void Destroy();

    // Window thread: the panel, or none while the panels are destroyed.
    CDlgKestal* Panel(int module) {
        return module >= 0 && module < MaxModules ? panels_[module].get() : nullptr;
    }
    KeptCounters& Kept() { return kept_; }

    LinkPanel* LinkPanelOf(int module) override { return Panel(module); }
    bool TryUseLinkPanel(int module, FunctionRef<void(LinkPanel&)> fn) override {
        return TryUse(module, [&](CDlgKestal& panel) { fn(panel); });
    }

    // Worker: runs fn(panel) with the guard taken; false (nothing run) when the guard is not
    // free, so the caller skips this panel for the cycle.
    template <class Fn>
    bool TryUse(int module, Fn&& fn) {
        if (!panelGuard.TryTake()) return false;
        if (CDlgKestal* panel = Panel(module)) fn(*panel);
        panelGuard.Release();
        return true;
    }

    PanelGuard panelGuard;

  private:
    std::unique_ptr<CDlgKestal> panels_[MaxModules];
    KeptCounters kept_;
    bool created_ = false;  // window thread only
};

}  // namespace kestal
