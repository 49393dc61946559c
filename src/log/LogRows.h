// The rows of a log window's list, one function for the list and the report: twelve cells per
// record with their texts and the marks the report writes (red values, placeholders); the sort
// by a column, and the column titles with their sort marks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "log/EventRecord.h"
#include "settings/SettingsBlock.h"

namespace kestal {

inline constexpr const char* LogColumnTitles[LogColumnCount] = {"N",
                                                                "Module",
                                                                "Time",
                                                                "Duration",
                                                                "Frequency SA(MHz)",
                                                                "Width(MHz)",
                                                                "Level SA(dB)",
                                                                "Level zero(dB)",
                                                                "Level DC(dB)",
                                                                "Level AC(dB)",
                                                                "Type of signal",
                                                                "Comment"};

inline constexpr const char* NoEventsText = "No events";

struct LogCell {
    std::string text;          // UTF-8, as the list shows it
    bool red = false;          // a value in alarm
    bool placeholder = false;  // the report has no value here ("_", never marked)
};

using LogRow = std::array<LogCell, LogColumnCount>;

// Row k (0-based, in sorted order) of record r; module names are the settings' Windows-1251 bytes.
LogRow BuildLogRow(const EventRecord& r, int k, const SettingsBlock& settings);

// The list as a log window shows the records of its query: sorted by the settings' sort column,
// numbered in that order; no records give two rows with NoEventsText under "Time".
std::vector<LogRow> LogListRows(std::span<const EventRecord> records, const SettingsBlock& settings);

// Positions 0 .. records.size() - 1 in the order of the sort column, stable in both directions;
// a column without a key leaves the file order, and a key that is no number (NaN) goes last.
std::vector<int> SortLogRecords(std::span<const EventRecord> records, int column, bool descending);

// The header title of a column: "^ " or "v " before the sort column's title.
std::string LogColumnHeader(int column, int sortColumn, bool descending);

// A click on a column header: false when it changes nothing (N, Type of signal, Comment, an
// empty list); otherwise the sort state in the settings is changed.
bool ClickLogColumn(SettingsBlock& settings, int column, int listRows);

}  // namespace kestal
