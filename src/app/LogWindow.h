// CDlgPrt's behaviour: one log window's filter controls and their handlers, its two timers, the
// refill of its list (run in slices, so a query over a huge file never holds the window thread
// for long), the deletion of the log and the HTML report. The Qt window forwards each control's
// signal to its handler and shows what this object holds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/HostPort.h"
#include "log/EventLog.h"
#include "log/LogQuery.h"
#include "log/LogRows.h"
#include "settings/SettingsBlock.h"

namespace kestal {

inline constexpr std::string_view DeleteLogQuestion = "Are you sure you want to delete the log?";
inline constexpr std::string_view OverwriteReportQuestion = "Overwrite this file?";

enum class SignalTypeBox { Gsm, Dect, Bluetooth, Wlan };

class LogWindow {
  public:
    static constexpr int AutoRefreshMs = 30'000;
    static constexpr int FilterRefreshMs = 1'000;
    static constexpr std::int64_t DefaultPeriodSec = 86'400;

    struct Context {
        SettingsBlock& settings;
        EventLog& log;
        HostPort& host;
        std::function<void()> resetEventCounters;  // the panels' counters, after a deletion
    };

    LogWindow(int windowIndex, Context context);

    int WindowIndex() const { return windowIndex_; }
    std::string Title() const;
    bool Created() const { return created_; }
    // The first open of the run: forced filter, controls, pickers (now and one day earlier), and
    // a refill within a second.
    void Create(std::int64_t now);

    // What the controls show.
    const LogFilter& Filter() const { return settings_.logFilter[windowIndex_]; }
    const SettingsBlock& Settings() const { return settings_; }
    std::int64_t FromTime() const { return from_; }
    std::int64_t ToTime() const { return to_; }
    bool ToPickerEnabled() const { return toPickerEnabled_; }
    bool ConditionControlsEnabled() const { return conditionControlsEnabled_; }
    const std::string& MinLengthText() const { return minLengthText_; }
    const std::string& FrequencyFromText() const { return frequencyFromText_; }
    const std::string& FrequencyToText() const { return frequencyToText_; }
    const std::string& ModuleListText() const { return moduleListText_; }
    bool FiltersChanged() const { return filtersChanged_; }

    // The list: its rows (after a refill), the "Evens shown: " text, the headers.
    const std::vector<LogRow>& Rows() const { return rows_; }
    const std::string& EventsShownText() const { return eventsShown_; }
    std::string ColumnHeader(int column) const;
    // Goes up with every refill of the list, so the window knows when to rebuild it.
    std::uint32_t ListVersion() const { return listVersion_; }
    const std::string& PeriodFromText() const { return periodFromText_; }
    const std::string& PeriodToText() const { return periodToText_; }

    // Control handlers, by control.
    void OnUseConditions(bool conditions);                      // 1014 "full list" (false), 1015 (true)
    void OnFromOn(bool ticked);                                 // 1007
    void OnPickersChanged(std::int64_t from, std::int64_t to);  // 1029, 1030
    void OnToOn(bool ticked);                                   // 1004
    void OnMinDurationOn(bool ticked);                          // 1008
    void OnMinLengthText(const std::string& text);              // 1002
    void OnFrequencyOn(bool ticked);                            // 1009
    void OnFrequencyFromText(const std::string& text);          // 1003
    void OnFrequencyToText(const std::string& text);            // 1006
    void OnTypeOn(bool ticked);                                 // 1010
    void OnTypeBox(SignalTypeBox box, bool ticked);             // 1011, 1012, 1013, 1016
    void OnAllModules(bool ticked);                             // 1017
    void OnSelectedModules(bool ticked);                        // 1022
    void OnModuleListText(const std::string& text);             // 1023
    void OnAdditionalInfo(bool ticked);                         // 1005
    void OnAutoRefresh(bool ticked);                            // 1024
    void OnDeleteLogs();                                        // 1018
    void OnSaveToFile();                                        // 1020
    void OnColumnClick(int column);
    // Closed from the caption: the column widths are kept (Enter and Esc only hide).
    void OnCloseFromCaption(std::span<const int, LogColumnCount> widths);

    void OnTimer1();  // every 30 s
    void OnTimer2();  // every second

    // A refill or a report whose query still reads: the window shows a busy cursor and calls
    // ContinueRefill whenever it is idle.
    bool Busy() const { return query_.has_value(); }
    void ContinueRefill();

  private:
    enum class FillKind { List, Report };

    LogFilter& F() { return settings_.logFilter[windowIndex_]; }
    void EnableConditionControls();
    void RequestRefresh(bool when) {
        if (when) filtersChanged_ = true;
    }
    void FillLogList(FillKind kind = FillKind::List);
    void FinishFill();
    void WriteReport(std::span<const EventRecord> records, std::span<const std::int64_t> numbers);

    int windowIndex_;
    SettingsBlock& settings_;
    EventLog& log_;
    HostPort& host_;
    std::function<void()> resetEventCounters_;

    bool created_ = false;
    bool filtersChanged_ = false;
    std::int64_t from_ = 0;
    std::int64_t to_ = 0;
    bool toPickerEnabled_ = false;
    bool conditionControlsEnabled_ = true;
    std::string minLengthText_, frequencyFromText_, frequencyToText_, moduleListText_;

    std::vector<LogRow> rows_;
    int listRows_ = 0;
    std::string eventsShown_;
    std::uint32_t listVersion_ = 0;
    std::string periodFromText_ = "_", periodToText_ = "_";

    std::optional<LogQuery> query_;
    std::uint32_t queryGeneration_ = 0;
    FillKind fillKind_ = FillKind::List;
    std::string reportPath_;
    std::string reportPeriodFrom_, reportPeriodTo_;
};

}  // namespace kestal
