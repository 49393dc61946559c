// The console without a window: the same engine with a quiet host and a small event loop.
#pragma once

#include <atomic>
#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "app/EventLoop.h"
#include "app/Observation.h"
#include "app/OutputLines.h"
#include "app/QuietHost.h"

namespace kestal {

class CMainFrame;

// Answers every question with its safe default, writes messages to the error stream and one
// line per observation to the output stream, and runs a pass for each panel the worker repaints.
class HeadlessHost : public QuietHost {
  public:
    // firstRunModules: the first-run dialog is answered OK with that many modules; 0: Esc.
    HeadlessHost(EventLoop& loop, std::ostream& out, std::ostream& err, int firstRunModules = 0)
        : loop_(loop), out_(out), err_(err), firstRunModules_(firstRunModules) {}
    void Attach(CMainFrame& frame) { frame_ = &frame; }
    void SetLineSinks(LineSink out, LineSink err) {
        outSink_ = out;
        errSink_ = err;
    }

    Answer MessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                      MessageIcon icon) override;
    void StartTimers() override;
    void StopTimers() override { loop_.StopTimers(); }
    void RequestRepaint(int module) override;
    void ShowLinkErrorDialog() override;
    bool RunFirstRunDialog(FirstRunChoice& choice) override;
    bool FirstRunAnswered() const override { return firstRunModules_ != 0; }
    void RequestClose() override;  // any thread: the signal watcher asks from its own
    bool CloseRequested() const override { return closeRequested_; }
    void Observe(const Observation& observation) override;

  private:
    void Error(LinePriority priority, std::string_view text);

    EventLoop& loop_;
    std::ostream& out_;
    std::ostream& err_;
    LineSink outSink_ = LineSink::Timed;
    LineSink errSink_ = LineSink::Timed;
    int firstRunModules_;
    CMainFrame* frame_ = nullptr;
    std::atomic<bool> repaintPending_[MaxModules]{};
    std::atomic<bool> closeRequested_{false};
    std::atomic<bool> closing_{false};
    bool linkErrorShown_ = false;
    static constexpr std::chrono::minutes HealthLinePeriod{1};
    std::optional<LinkHealthObserved> lastHealth_;
    std::chrono::steady_clock::time_point lastHealthAt_;
};

// The headless console's line for an observation of the frame.
std::string ObservationLine(const Observation& observation);

// kestal --headless: runs until SIGINT or SIGTERM, then shuts down in order; returns the exit status.
int RunHeadless(const CommandLine& commandLine);

}  // namespace kestal
