// What the link layer asks of the layers above it: the window system (LinkPort, implemented by
// the frame's host) and the module panels (LinkPanels, implemented by the panel set).
#pragma once

#include <string_view>

#include "link/FunctionRef.h"
#include "link/ReportValues.h"

namespace kestal {

class LinkPort {
  public:
    virtual ~LinkPort() = default;

    // Window thread.
    virtual void ShowMessage(std::string_view text) = 0;  // the plain OK box
    // The link-error dialog: shown without blocking; it watches the link by itself and reports
    // its end to the frame (OK once polling runs again, Cancel for "Abort  program").
    virtual void ShowLinkErrorDialog() = 0;
    virtual void ShowScanProgress() = 0;    // the scan progress dialog: 5 s, on top
    virtual bool IsForeground() const = 0;  // the main window, or a panel in it, is in front
    virtual void ShowPanel(int module, bool visible) = 0;
    virtual void RequestClose() = 0;  // ends the program the way closing the main window does

    // Any thread (the polling worker): queued to the window thread.
    virtual void RequestRepaint(int module) = 0;
    virtual void RequestShowPanel(int module) = 0;
    virtual void PlayAlarmSound() = 0;
};

// One module panel as the link reaches it.
class LinkPanel {
  public:
    // Runs fn on the panel's hand-over copy of the report values, under the panel's lock.
    virtual void WithReportValues(FunctionRef<void(ReportValues&)> fn) = 0;
    // The panel is in alarm: the worker beeps for it.
    virtual bool AlarmActive() const = 0;

  protected:
    ~LinkPanel() = default;
};

// The 32 panels, kept off limits by CMainFrame::panelGuard while they are destroyed or rebuilt.
class LinkPanels {
  public:
    // Window thread: the panel, or none while the panels are destroyed.
    virtual LinkPanel* LinkPanelOf(int module) = 0;
    // Worker: runs fn(panel) with the guard taken (not at all while there are no panels);
    // false, nothing run, when the guard is not free: the worker skips this panel for the cycle.
    virtual bool TryUseLinkPanel(int module, FunctionRef<void(LinkPanel&)> fn) = 0;

  protected:
    ~LinkPanels() = default;
};

}  // namespace kestal
