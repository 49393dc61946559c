// The polling worker: the thread that runs the LinkState machine, exchanges command frames and
// module reports with the base station, hands the reports to the panels, asks them to repaint
// and sounds the alarm beep.
#pragma once

#include <atomic>
#include <cstdint>

#include "link/AlarmList.h"
#include "link/CFTDI.h"
#include "link/CorrectionState.h"
#include "link/LinkPort.h"
#include "link/ReportDecoder.h"
#include "settings/SharedSettings.h"

namespace kestal {

// What the worker works with; all of it is owned by the frame (or a test). The worker sleeps
// on the link's clock.
struct PollContext {
    CFTDI& link;
    SharedSettings settings;  // all the worker may touch of the settings
    const AlarmList& alarmList;
    std::uint32_t& alarmListCursor;  // worker only
    std::atomic<std::int32_t>& rangesToSend;
    CorrectionState& correction;
    LinkDiagnostics& diagnostics;
    LinkPanels& panels;
    LinkPort& host;
    std::atomic<std::int32_t>& beepCycles;  // alarming cycles since the last beep
};

// The thread procedure: returns 0 once a stop request has closed the device and the state is LinkStopped.
int PollWorker(PollContext context);

}  // namespace kestal
