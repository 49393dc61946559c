// The windowed console: the Qt host and the main frame it carries, started in a working folder.
#pragma once

#include <memory>
#include <string>

#include "app/Publishing.h"
#include "ui/QtHost.h"
#include "ui/TerminationSignals.h"

namespace kestal {

class Console {
  public:
    Console();
    ~Console();

    // The frame's window creation, then the main window shown. False: the console must stop.
    // A close asked during the start-up (a signal, even during a dialog) is carried out at its
    // end: Start returns true and the console is Closed.
    bool Start(const std::string& workingDir);
    // Before Start: the frame publishes to the broker chosen.
    void SetPublishing(const PublishingChoice& choice);
    bool Closed() const { return host_.Frame() == nullptr; }

    QtHost& Host() { return host_; }
    CMainFrame& Frame() { return *frame_; }

  private:
    QtHost host_;
    TerminationSignals signals_;  // before the frame: its construction may show a message box
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace kestal
