// CKestalView: the mode line, the offline count, the live log and the correction display,
// drawn behind the panels; and the key sequences that open the service dialogs.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include "link/CorrectionState.h"
#include "link/ReportDecoder.h"
#include "log/EventRecord.h"
#include "monitor/Canvas.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// Local time of a moment (seconds since 1970 UTC) in strftime's patterns; empty on failure.
std::string FormatTime(std::int64_t time, const char* pattern);
// %D whole days, %H hours of the day, %M minutes, %S seconds (two digits each), %% a percent sign.
std::string FormatDuration(std::int64_t seconds, const char* pattern);

// What the view shows, gathered by the frame.
struct MainViewData {
    const SettingsBlock& settings;
    std::uint32_t logRecordCount;
    std::span<const EventRecord> pendingRecords;  // the first pendingCount entries
    const LinkDiagnostics& diagnostics;
    std::uint32_t alarmListAdds;
    const CorrectionState& correction;
    std::int32_t module0AlarmOffFreq;
};

inline constexpr Font ViewFont{"Arial Cyr", 14, 6, false};
// The mode line and the offline count take the view's top this high.
inline constexpr int StatusLinesHeight = 30;

void DrawMainView(Canvas& canvas, const MainViewData& data);

// First record of the live log shown for n pending records and room for rows.
std::uint32_t LiveLogFirstRecord(std::uint32_t n, std::uint32_t rows);

// Two recognizers of fixed three-digit sequences; Feed returns the dialog to open (1 or 2) or 0.
class ServiceKeys {
  public:
    static constexpr char ServiceSequence[] = "417";
    static constexpr char Service1Sequence[] = "725";
    int Feed(char key);

  private:
    static bool Step(int& state, const char* sequence, char key);
    int state_[2] = {0, 0};
};

}  // namespace kestal
