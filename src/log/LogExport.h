// The log list as text for other programs: CSV (RFC 4180), JSON lines (one object per record,
// times in ISO 8601) and an aligned plain table. Every form is made of the list's own rows
// (LogRows.h), so a file shows what a log window shows.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "log/EventPicture.h"
#include "log/EventRecord.h"
#include "log/LogRows.h"

namespace kestal {

// One CSV field: quoted (quotes doubled) when it holds a comma, a quote, a line break or blanks
// at either end.
std::string CsvField(std::string_view text);
// One CSV cell of the list: as CsvField, but a text a spreadsheet would run as a formula (one
// that begins with = + - @, a tab or a CR and is not a number) gets an apostrophe in front,
// inside quotes.
std::string CsvTextCell(std::string_view text);
// The list's column titles with "Duration(s)" after "Duration", and record r's row; each line
// ends in CR LF. The cells are the list's texts except that a spreadsheet gets what it can
// compute with: the time as IsoLocalTime (with the year), and beside the duration's text the
// measured length in whole seconds (empty for an open event and one closed unmeasured).
std::string LogCsvHeader();
std::string LogCsvLine(const EventRecord& r, const LogRow& row);

// Local time with its offset, "2023-11-14T23:13:20+01:00"; empty when the time has no calendar
// date (a damaged record).
std::string IsoLocalTime(std::int64_t time);

// One JSON object on one line (ended by "\n") for record r shown as row: the row's number,
// the record's number in the file when known (record > 0), and the fields of EventJson.h;
// event ("opened", "closed") is added when not empty.
// With a picture, its summary (PictureForms.h) as "picture".
std::string LogJsonLine(const EventRecord& r, const LogRow& row, std::string_view event = {},
                        std::int64_t record = 0, const EventPicture* picture = nullptr);

// The two forms for a terminal show the cells' control characters and broken UTF-8 escaped.
// The rows as an aligned table under the list's column headers (sort mark included).
std::string LogTextTable(std::span<const LogRow> rows, int sortColumn, bool descending);
// The same table written to out, its count rows made by row(k) one at a time, twice (once for
// the column widths, once for the lines), so that a log of millions holds no row in memory.
void WriteLogTextTable(std::ostream& out, std::size_t count, const std::function<LogRow(std::size_t)>& row,
                       int sortColumn, bool descending);
// One row as a line of that table without the alignment of a whole table: the cells separated
// by two blanks, empty cells as "-".
std::string LogTextLine(const LogRow& row);

}  // namespace kestal
