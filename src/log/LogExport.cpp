/*
 * Turns log rows into CSV, JSON lines and plain text, aligned as a table or loose as single lines.
 * The cell texts come ready in a LogRow; CSV and JSON also take the EventRecord. CSV cells go
 * through CsvTextCell, which guards formulas and leaves other quoting to CsvField, while plain
 * text goes through TerminalText. The CSV header and lines are built apart and must add the same
 * extra column at the same place.
 */
#include "log/LogExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <vector>

#include "log/EventJson.h"
#include "log/PictureForms.h"
#include "text/TerminalText.h"

namespace kestal {

namespace {

constexpr int TimeColumn = 2, DurationColumn = 3;

// 0 is an open event, 1 one closed without a measured length.
bool MeasuredDuration(const EventRecord& r) {
    return r.duration != 0 && r.duration != 1;
}

// Characters, not bytes, of a UTF-8 text: the width the table aligns by.
std::size_t Width(std::string_view text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two bytes C3 A9
    // count as one character.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A cell a spreadsheet would run as a formula; a number (a negative level) is none.
bool FormulaLike(std::string_view text) {
    if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos)
        return false;
    // A number is a text that strtod consumes to its end: -12 is one, but in -12+1 it stops at the
    // plus, so that cell counts as a formula. strtod needs a terminating zero, hence the copy.
    char* end = nullptr;
    const std::string copy(text);
    std::strtod(copy.c_str(), &end);
    return end != copy.c_str() + copy.size();
}

}  // namespace

std::string CsvField(std::string_view text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    // Inner quotes are doubled: a"b becomes "a""b".
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string LogCsvHeader() {
    std::string out;
    for (int c = 0; c < LogColumnCount; ++c) {
        out += (c ? "," : "") + CsvField(LogColumnTitles[c]);
        if (c == DurationColumn) out += ",Duration(s)";
    }
    return out + "\r\n";
}

std::string CsvTextCell(std::string_view text) {
    if (!FormulaLike(text)) return CsvField(text);
    // Guarded as spreadsheets expect: an apostrophe first, inside a quoted cell.
    std::string out = "\"'";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The seconds follow the duration column as in LogCsvHeader, and stay empty for 0 and 1, which are
// states and not lengths. The time is taken from the record, not from the row's text.
std::string LogCsvLine(const EventRecord& r, const LogRow& row) {
    std::string out;
    for (int c = 0; c < LogColumnCount; ++c) {
        out += (c ? "," : "") + CsvTextCell(c == TimeColumn ? IsoLocalTime(r.startTime) : row[c].text);
        if (c == DurationColumn) out += "," + (MeasuredDuration(r) ? std::to_string(r.duration) : "");
    }
    return out + "\r\n";
}

std::string IsoLocalTime(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    char text[40];
    // A time that cannot be converted, or a year outside 0 to 9999, gives an empty text.
    if (::localtime_r(&t, &local) == nullptr || local.tm_year + 1900 < 0 || local.tm_year + 1900 > 9999 ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0)
        return {};
    std::string out = text;
    out.insert(out.size() - 2, ":");  // +0100 -> +01:00
    return out;
}

// An empty event, a record below 1 and a null picture leave their keys out, so a consumer must
// test for the key.
std::string LogJsonLine(const EventRecord& r, const LogRow& row, std::string_view event, std::int64_t record,
                        const EventPicture* picture) {
    Json o;
    if (!event.empty()) o["event"] = event;
    o["n"] = NumberCell(row[0]);
    if (record > 0) o["record"] = record;
    AddEventFields(o, r, row);
    if (picture) o["picture"] = PictureSummaryJson(*picture);
    return JsonLine(o);
}

// Calls row twice for each k, to measure and then to print, so the rows need not be held in
// memory. Both calls must return the same texts: a cell that grew by more than two characters past
// its column's width would make the unsigned padding wrap.
void WriteLogTextTable(std::ostream& out, std::size_t count, const std::function<LogRow(std::size_t)>& row,
                       int sortColumn, bool descending) {
    std::vector<std::string> headers(LogColumnCount);
    std::vector<std::size_t> widths(LogColumnCount);
    for (int c = 0; c < LogColumnCount; ++c) {
        headers[c] = LogColumnHeader(c, sortColumn, descending);
        widths[c] = Width(headers[c]);
    }
    for (std::size_t k = 0; k < count; ++k) {
        const LogRow r = row(k);
        for (int c = 0; c < LogColumnCount; ++c)
            widths[c] = std::max(widths[c], Width(TerminalText(r[c].text)));
    }
    const auto line = [&](auto cellText) {
        std::string text;
        for (int c = 0; c < LogColumnCount; ++c) {
            const std::string cell = cellText(c);
            text += cell;
            if (c + 1 < LogColumnCount) text += std::string(widths[c] - Width(cell) + 2, ' ');
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << '\n';
    };
    line([&](int c) { return headers[c]; });
    for (std::size_t k = 0; k < count; ++k) {
        const LogRow r = row(k);
        line([&](int c) { return TerminalText(r[c].text); });
    }
}

std::string LogTextTable(std::span<const LogRow> rows, int sortColumn, bool descending) {
    std::ostringstream out;
    WriteLogTextTable(
        out, rows.size(), [&](std::size_t k) { return rows[k]; }, sortColumn, descending);
    return out.str();
}

// A single line has no column widths to align by, so two spaces part the cells and a dash keeps an
// empty one visible.
std::string LogTextLine(const LogRow& row) {
    std::string out;
    for (int c = 0; c < LogColumnCount; ++c) {
        if (c) out += "  ";
        out += row[c].text.empty() ? std::string("-") : TerminalText(row[c].text);
    }
    return out + "\n";
}

}  // namespace kestal
