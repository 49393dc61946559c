// The windowed console: the Qt host and the main frame it carries, started in a working folder.
#pragma once

#include <memory>
#include <string>

#include "ui/QtHost.h"
#include "ui/TerminationSignals.h"

namespace kestal {

class Console {
  public:
    Console();
    ~Console();

    // The frame's window creation, then the main window shown. False: the console must stop.
    bool Start(const std::string& workingDir);

    QtHost& Host() { return host_; }
    CMainFrame& Frame() { return *frame_; }

  private:
    QtHost host_;
    std::unique_ptr<CMainFrame> frame_;
    TerminationSignals signals_;
};

}  // namespace kestal
