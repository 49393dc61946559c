// The HTML report of a log window: the head, the settings and adaptation tables, and the log
// table whose rows are the list's rows. One 8-bit file: every text that comes from the settings,
// the log or the operator is escaped, non-ASCII characters as numeric character references, so
// that no module name can add markup and any browser shows the names right.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "log/EventPictureFile.h"
#include "log/EventRecord.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// The name the report is written to: "html" is appended (with a dot) unless the chosen path
// ends in exactly those four letters.
std::string ReportFileName(const std::string& chosen);

// & < > " ' as entities, every character beyond ASCII as &#N; (bytes that are no UTF-8 as
// U+FFFD), so the text is plain ASCII that shows as typed.
std::string EscapeHtml(std::string_view utf8);

struct LogReportInput {
    const SettingsBlock& settings;
    std::string_view periodFromText;  // the period texts of the latest refill
    std::string_view periodToText;
    std::string_view minLengthText;        // the minimum-length edit as typed (UTF-8)
    std::span<const EventRecord> records;  // the query's result in file order
    // The records' numbers in protocol.dat (from 1), in the same order, and the pictures of
    // events: a record whose picture is there gets it in a row of its own below its row.
    std::span<const std::int64_t> numbers = {};
    const PictureIndex* pictures = nullptr;
};

// The period texts a refill keeps for the report: the pickers' times as "%d-%m-%Y %H:%M" in
// local time when the conditions apply (the upper one only when its bound is in force), else "_".
struct ReportPeriod {
    std::string fromText = "_";
    std::string toText = "_";
};
ReportPeriod ReportPeriodTexts(const LogFilter& filter, std::int64_t from, std::int64_t to);

// The whole file's bytes.
std::string LogReportText(const LogReportInput& input);

}  // namespace kestal
