#include "log/LogExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "text/TerminalText.h"

namespace kestal {

namespace {

constexpr const char* KindNames[AlarmKindCount] = {"NoConnect", "DetectorDc", "DetectorAc", "Dect",   "Gsm",
                                                   "Bluetooth", "Wlan",       "Reserved",   "Scanner"};

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A cell that shows a number: the number as the list shows it, or null where it shows none.
std::string JsonNumberCell(const LogCell& cell) {
    if (cell.placeholder || cell.text.empty() || cell.text == "nan" || cell.text == "-nan" ||
        cell.text.find("inf") != std::string::npos)
        return "null";
    return cell.text;
}

constexpr int TimeColumn = 2, DurationColumn = 3;

// 0 is an open event, 1 one closed without a measured length.
bool MeasuredDuration(const EventRecord& r) {
    return r.duration != 0 && r.duration != 1;
}

// Characters, not bytes, of a UTF-8 text: the width the table aligns by.
std::size_t Width(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A cell a spreadsheet would run as a formula; a number (a negative level) is none.
bool FormulaLike(std::string_view text) {
    if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos)
        return false;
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
    if (::localtime_r(&t, &local) == nullptr || local.tm_year + 1900 < 0 || local.tm_year + 1900 > 9999 ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0)
        return {};
    std::string out = text;
    out.insert(out.size() - 2, ":");  // +0100 -> +01:00
    return out;
}

std::string LogJsonLine(const EventRecord& r, const LogRow& row, std::string_view event) {
    std::string out = "{";
    const auto add = [&](std::string_view key, const std::string& value) {
        if (out.size() > 1) out += ',';
        out += JsonString(key) + ":" + value;
    };
    if (!event.empty()) add("event", JsonString(event));
    add("n", row[0].text);
    add("module", std::to_string(r.module + 1));
    // The module cell is "number name"; a module beyond the name table has no name.
    const auto blank = row[1].text.find(' ');
    add("name", r.module < MaxModules && blank != std::string::npos
                    ? JsonString(row[1].text.substr(blank + 1))
                    : "null");
    const std::string start = IsoLocalTime(r.startTime);
    add("start", start.empty() ? "null" : JsonString(start));
    const bool measured = MeasuredDuration(r);
    std::int64_t endTime = 0;
    if (measured && !start.empty() && !__builtin_add_overflow(r.startTime, r.duration, &endTime)) {
        const std::string end = IsoLocalTime(endTime);
        add("end", end.empty() ? "null" : JsonString(end));
    }
    add("open", r.duration == 0 ? "true" : "false");
    add("duration", measured ? std::to_string(r.duration) : "null");
    std::string kinds = "[";
    for (int k = 0; k < AlarmKindCount; ++k)
        if (r.alarmKinds[k]) kinds += (kinds.size() > 1 ? "," : "") + JsonString(KindNames[k]);
    add("kinds", kinds + "]");
    add("frequencyMHz", JsonNumberCell(row[4]));
    add("widthMHz", JsonNumberCell(row[5]));
    add("levelScannerDb", JsonNumberCell(row[6]));
    add("levelZeroDb", JsonNumberCell(row[7]));
    add("levelDcDb", JsonNumberCell(row[8]));
    add("levelAcDb", JsonNumberCell(row[9]));
    add("signal", row[10].text.empty() ? "null" : JsonString(row[10].text));
    add("comment", JsonString(row[11].text));
    return out + "}\n";
}

std::string LogTextTable(std::span<const LogRow> rows, int sortColumn, bool descending) {
    std::vector<std::string> headers(LogColumnCount);
    std::vector<std::size_t> widths(LogColumnCount);
    for (int c = 0; c < LogColumnCount; ++c) {
        headers[c] = LogColumnHeader(c, sortColumn, descending);
        widths[c] = Width(headers[c]);
        for (const LogRow& row : rows) widths[c] = std::max(widths[c], Width(TerminalText(row[c].text)));
    }
    const auto line = [&](auto cellText) {
        std::string out;
        for (int c = 0; c < LogColumnCount; ++c) {
            const std::string text = cellText(c);
            out += text;
            if (c + 1 < LogColumnCount) out += std::string(widths[c] - Width(text) + 2, ' ');
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out + "\n";
    };
    std::string out = line([&](int c) { return headers[c]; });
    for (const LogRow& row : rows) out += line([&](int c) { return TerminalText(row[c].text); });
    return out;
}

std::string LogTextLine(const LogRow& row) {
    std::string out;
    for (int c = 0; c < LogColumnCount; ++c) {
        if (c) out += "  ";
        out += row[c].text.empty() ? std::string("-") : TerminalText(row[c].text);
    }
    return out + "\n";
}

}  // namespace kestal
