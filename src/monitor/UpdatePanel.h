// One update pass of a module panel: detection, alarms, events and the standard display.
#pragma once

#include <cstdint>
#include <functional>

#include "link/AlarmList.h"
#include "log/EventLog.h"
#include "log/PictureWriter.h"
#include "monitor/CDlgKestal.h"
#include "monitor/Canvas.h"
#include "monitor/SpectrumDisplay.h"
#include "monitor/StandardDisplay.h"
#include "settings/Additions.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// A module is lost once it has missed more reports in a row than this.
constexpr int LostAfterMissedReports = 20;

// What a pass needs from the frame. The event log is also the pass's clock (Now()).
struct PassContext {
    SettingsBlock& settings;
    AlarmList& alarmList;
    std::uint32_t& alarmListAdds;
    EventLog& log;
    bool blinkPhase = false;
    // The panel's OnOK: out of service and hidden (a module lost for 35 cycles with autoOffline).
    std::function<void(int module)> onOK;
    Pen framePen = FramePen;
    // The background subtraction of the spectrum display; none: off.
    SpectrumSubtraction* subtraction = nullptr;
    // The console's additions to the spectrum display; none: the display as it is.
    const ConsoleAdditions* additions = nullptr;
    // Where the picture of each event opened goes; none: no pictures are kept.
    PictureWriter* pictures = nullptr;
};

// Window thread, on every repaint of a panel. Takes over the latest report first.
void UpdatePanel(CDlgKestal& panel, const PassContext& context, Canvas& canvas);

}  // namespace kestal
