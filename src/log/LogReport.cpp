/*
 * Builds the report as one HTML string: on request the settings and adaptation tables, then the
 * log table, whose rows come from the shared sorting and row code. Text from settings and records
 * passes through EscapeHtml before it is joined to the markup, while fixed labels go in raw
 * because some contain tags. EscapeHtml writes characters beyond ASCII as numeric references, so
 * the escaped text reads the same under any ASCII-based page encoding.
 */
#include "log/LogReport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "log/LogRows.h"
#include "log/LogText.h"
#include "log/PictureForms.h"
#include "settings/ModuleName.h"

namespace kestal {

namespace {

// The scanning receiver's band.
constexpr int ReceiverBandFromMHz = 70;
constexpr int ReceiverBandToMHz = 1200;

const char* YesNo(std::int32_t flag) {
    return flag ? "YES" : "NO";
}

// One code point from s at i (advanced); U+FFFD for a byte that starts no valid sequence.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    // A plain char may be signed, and the range tests below need values from 0 to 255.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    // The lead byte tells how many bytes follow. C0 and C1 are left out because they could only
    // begin overlong forms, and F5 upward would exceed U+10FFFF.
    const int extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                      : lead >= 0xE0 && lead <= 0xEF ? 2
                      : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                     : 0;
    if (extra == 0) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the lead's payload bits: 5, 4 or 3 of them for 1, 2 or 3 following bytes. For E2 82 AC
    // the value grows from 0x2 to 0x82 to 0x20AC.
    char32_t c = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        // Skips only the lead byte, so a valid character right behind a broken sequence is still
        // decoded.
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // A value that fits a shorter form is refused, such as E0 80 80 for 0; surrogates and values
    // above U+10FFFF are refused with it.
    const bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return c;
}

void AddCell(std::string& out, const LogCell& cell, bool shaded) {
    // A placeholder cell gets neither the red class nor the shading.
    if (cell.placeholder) {
        out += "<TD align=middle>_</TD>";
        return;
    }
    out += "<TD align=middle";
    if (cell.red) out += " class=\"tm\"";
    if (shaded) out += " bgcolor=\"#aaaaaa\"";
    out += '>';
    out += cell.text.empty() ? std::string("_") : EscapeHtml(cell.text);
    out += "</TD>";
}

// One row of the settings table: its label and its two values, "_" where there is none.
void AddSettingsRow(std::string& out, std::string_view label, const std::string& first,
                    const std::string& second = "_") {
    // The label and both values are written as they are, so callers must escape any text that is
    // not their own.
    out += "<TR><TD>";
    out += label;
    out += "</TD><TD>" + first + "</TD><TD>" + second + "</TD></TR>\n";
}

void AddSettingsTable(std::string& out, const LogReportInput& in) {
    const SettingsBlock& s = in.settings;
    out += "<TABLE border=1>\n<TR><TD colspan=\"3\" align=middle><B>Current settings</B></TD></TR>\n";
    AddSettingsRow(out, "Period events", EscapeHtml(in.periodFromText), EscapeHtml(in.periodToText));
    AddSettingsRow(out, "Event length no less than", EscapeHtml(in.minLengthText) + " sec");
    AddSettingsRow(out, "Maximum number of modules", Format("%d", s.moduleCount));
    // The margins are stored in quarter decibels: 10 is shown as 2.50 dB.
    AddSettingsRow(
        out, "The threshold level of the detector and the threshold level of the scanning receiver",
        Format("%.2f dB", s.detectorMarginQdb * 0.25), Format("%.2f dB", s.receiverMarginQdb * 0.25));
    AddSettingsRow(out, "Detecting the pulse component of the signal is enable", YesNo(s.alarmOnPulse));
    AddSettingsRow(out, "Detecting the identified signal is enable<br>(GSM,DECT,BLUETOOTH,WLAN)",
                   YesNo(s.alarmOnIdentified));
    // Multiplies before dividing to keep integer precision: a sensitivity of 20 gives 2000 / 32,
    // shown as 62%, whereas 20 / 32 would already be 0.
    if (s.alarmOnIdentified)
        AddSettingsRow(out, "Sensitivity level for identifying<br>GSM, DECT, Bluetooth, and WLAN signals",
                       Format("%d%% from maximum", s.identSensitivity * 100 / 32));
    AddSettingsRow(out, "Automatically switch from the Adaptation Mode to Detection Mode",
                   YesNo(s.autoDetect));
    // The stored length is squared for display: 0 gives 30, 40 gives 130 and 100 gives 655, the
    // ends of the range in the label.
    if (s.autoDetect)
        AddSettingsRow(out, "Coefficient of adaptation for the automatic mode (30...655)",
                       Format("%d", s.adaptationLength * s.adaptationLength / 16 + 30));
    if (s.excludeRangesOn) {
        // The scanning receiver's band: what lies below and above it is never received.
        AddSettingsRow(out, "Ignore the following ranges of the scanning receiver (MHz):",
                       Format("below %d; from %d", ReceiverBandFromMHz, ReceiverBandFromMHz),
                       Format("to %d; above %d", ReceiverBandToMHz, ReceiverBandToMHz));
        for (const ExcludedRange& r : s.excludedRange)
            if (r.enabled) out += Format("<TR><TD>%d</TD><TD> - %d MHz</TD></TR>\n", r.fromMHz, r.toMHz);
    }
    out += "</TABLE>\n<br>\n";
}

void AddAdaptationTable(std::string& out, const SettingsBlock& s) {
    // The per-module arrays are read up to this bound, so a larger count in the settings cannot
    // lead past MaxModules.
    const int modules = std::min<int>(s.moduleCount, MaxModules);
    out += Format(
        "<TABLE border=1>\n<TR><TD colspan=\"%d\" align=middle><B>Result of adaptation</B></TD></TR>\n",
        s.moduleCount + 1);
    // The cell function returns finished HTML for a module index from 0, which is why the name is
    // escaped by its own function.
    const auto addRow = [&](const char* label, auto cell) {
        out += std::string("<TR><TD>") + label + "</TD>";
        for (int i = 0; i < modules; ++i) out += "<TD>" + cell(i) + "</TD>";
        out += "</TR>\n";
    };
    addRow("Name of module", [&](int i) { return Format("%d ", i + 1) + EscapeHtml(ModuleNameText(s, i)); });
    addRow("Module is enable", [&](int i) { return std::string(YesNo(s.moduleEnabled[i])); });
    // The fill level is stored in hundredths of a percent: 1234 is shown as 12.34%.
    addRow("Level fill spectrum<br>template of the scanning receiver",
           [&](int i) { return Format("%.2f%%", s.adaptTrack[i].fillLevel / 100.0); });
    addRow("The threshold level DC of the detector",
           [&](int i) { return Format("%.2f dB", s.thresholdDc[i] * 0.25); });
    addRow("The threshold level AC of the detector",
           [&](int i) { return Format("%.2f dB", s.thresholdAc[i] * 0.25); });
    out += "</TABLE>\n<br>\n";
}

const EventPicture* PictureOf(const LogReportInput& in, int i) {
    // Numbers run parallel to the records; if their lengths differ, a record's number is unknown
    // and no picture is looked up.
    if (!in.pictures || in.numbers.size() != in.records.size()) return nullptr;
    return in.pictures->Find(PictureKeyOf(in.records[i], in.numbers[i]));
}

void AddLogTable(std::string& out, const LogReportInput& in) {
    const int sortColumn = in.settings.logSortColumn;
    const bool descending = in.settings.logSortDescending != 0;
    out += "<TABLE border=1>\n<TR><TD colspan=\"12\" align=middle><B>Log</B></TD></TR>\n<TR>";
    for (int c = 0; c < LogColumnCount; ++c)
        out += "<TD align=middle>" + LogColumnHeader(c, sortColumn, descending) + "</TD>";
    out += "</TR>\n";
    // Holds indices into in.records. Records and pictures are therefore found through order[k],
    // while k itself is the row's place in the sorted list.
    const std::vector<int> order = SortLogRecords(in.records, sortColumn, descending);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const LogRow row = BuildLogRow(in.records[order[k]], static_cast<int>(k), in.settings);
        out += "<TR>";
        // Shades the sorted column, but only for columns 1 to 10; sorting by another column shades
        // nothing.
        for (int c = 0; c < LogColumnCount; ++c) AddCell(out, row[c], c >= 1 && c <= 10 && c == sortColumn);
        out += "</TR>\n";
        if (const EventPicture* picture = PictureOf(in, order[k])) {
            out += Format("<TR><TD colspan=\"%d\">", LogColumnCount);
            out += PictureHtml(*picture);
            out += "</TD></TR>\n";
        }
    }
}

}  // namespace

// Compares just the last four characters, and by exact case: "report.html" stays as it is,
// "report.htm" becomes "report.htm.html".
std::string ReportFileName(const std::string& chosen) {
    if (chosen.size() >= 4 && chosen.compare(chosen.size() - 4, 4, "html") == 0) return chosen;
    return chosen + ".html";
}

// Works through the bytes once, so the ampersands it writes are not escaped again; text that is
// already escaped would be, so call it once for each text.
std::string EscapeHtml(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char c = utf8[i];
        switch (c) {
            case '&':
                out += "&amp;";
                ++i;
                continue;
            case '<':
                out += "&lt;";
                ++i;
                continue;
            case '>':
                out += "&gt;";
                ++i;
                continue;
            case '"':
                out += "&quot;";
                ++i;
                continue;
            case '\'':
                out += "&#39;";
                ++i;
                continue;
            default:
                break;
        }
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
            ++i;
            continue;
        }
        // NextCodePoint moves i forward by at least one byte, so the loop ends on broken input
        // too. The bytes C3 A9 become "&#233;", and a stray byte becomes "&#65533;".
        out += Format("&#%u;", static_cast<unsigned>(NextCodePoint(utf8, i)));
    }
    return out;
}

ReportPeriod ReportPeriodTexts(const LogFilter& filter, std::int64_t from, std::int64_t to) {
    const auto text = [](std::int64_t time) -> std::string {
        const std::time_t t = static_cast<std::time_t>(time);
        std::tm local{};
        char out[32];
        // A time that has no local calendar date gives an empty text instead of failing the
        // report.
        if (::localtime_r(&t, &local) == nullptr ||
            std::strftime(out, sizeof out, "%d-%m-%Y %H:%M", &local) == 0)
            return {};
        return out;
    };
    if (!filter.useConditions) return {};
    // An upper bound that is switched off shows as "_", the mark the tables use for no value.
    return {text(from), filter.toOn ? text(to) : "_"};
}

std::string LogReportText(const LogReportInput& input) {
    std::string out = "<HTML>\n<HEAD>\n<title>RM 417 protocol</title>\n<style>td.tm{color:#ff0000}</style>\n";
    if (input.settings.logReportAdditionalInfo) {
        AddSettingsTable(out, input);
        AddAdaptationTable(out, input.settings);
    }
    // Leaves its table open; the closing tag is written below together with the end of the page.
    AddLogTable(out, input);
    out += "</TABLE>\n</HTML>";
    return out;
}

}  // namespace kestal
