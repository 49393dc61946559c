/*
 * Turns event records into the twelve text cells of a log row, puts the rows in order and keeps
 * the column sort state. LogListRows asks SortLogRecords for an order of record positions, using
 * the sort column and direction in the settings, then has BuildLogRow make a row for each
 * position, so the records themselves are never moved. ClickLogColumn changes that sort state
 * alone; the new order shows once the rows are built again.
 */
#include "log/LogRows.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>

#include "log/LogText.h"
#include "settings/ModuleName.h"

namespace kestal {

namespace {

// Level codes of the scanning receiver in dB: codes from 190 up all give 50 dB.
double LevelCodeToDb(int code) {
    // Linear below the cap: code 95 gives 25.0 dB, and 200 gives the same 50.0 as 190.
    return std::min(code, 190) * 50.0 / 190.0;
}

std::string LocalTime(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    char text[32];
    // A time that cannot be converted gives an empty text, so the cell stays blank and the row is
    // still built.
    if (::localtime_r(&t, &local) == nullptr ||
        std::strftime(text, sizeof text, "%d-%m %H:%M:%S", &local) == 0)
        return {};
    return text;
}

// The hours of the last started day, minutes and seconds: whole days are not shown.
std::string DurationText(std::int64_t d) {
    // 0 and 1 are marks, not lengths, so they are tested before the arithmetic. 90061 seconds are
    // 25 h 1 min 1 s and show as 01:01:01.
    if (d == 0) return "ACTIVE";
    if (d == 1) return "CLOSED";
    return Format("%02d:%02d:%02d", static_cast<int>(d / 3600 % 24), static_cast<int>(d / 60 % 60),
                  static_cast<int>(d % 60));
}

constexpr double TvChannelsMHz[] = {49,  59,  77,  85,  93,  175, 183, 191, 199, 207, 215, 223, 471, 479,
                                    487, 495, 503, 511, 519, 527, 535, 543, 551, 559, 567, 575, 583, 591,
                                    599, 607, 615, 623, 631, 639, 647, 655, 663, 671, 679, 687, 695, 703,
                                    711, 719, 727, 735, 743, 751, 759, 767, 775, 783, 791, 799, 807, 815,
                                    823, 831, 839, 847, 855, 863, 871, 879, 887, 895, 903, 911, 919, 927};
static_assert(std::size(TvChannelsMHz) == 70);

// Both tests leave their limits out: 50.9 is within 2 MHz of 49 and gets TV, 51.0 gets nothing.
// The leading space parts the remark from the thresholds that BuildLogRow puts before it.
std::string FrequencyRemark(double mhz) {
    if (mhz > 935 && mhz < 960) return " GSM900 base";
    for (double tv : TvChannelsMHz)
        if (std::fabs(mhz - tv) < 2) return " TV";
    return {};
}

std::string ModuleText(int module, const SettingsBlock& settings) {
    std::string text = Format("%d ", module + 1);
    // A damaged record's module beyond the name table shows its number alone.
    return text + ModuleNameText(settings, module);
}

bool IdentifiedFlag(const EventRecord& r) {
    return r.alarmKinds[Dect] || r.alarmKinds[Gsm] || r.alarmKinds[Bluetooth] || r.alarmKinds[Wlan];
}

// The sort key of a column: what its cell shows, blank cells as 0; none for N and Comment.
bool SortKey(const EventRecord& r, int position, int column, double& key) {
    // Mirrors BuildLogRow: without a scanner alarm, or with NoConnect set, the scanner cells are
    // blank and count as 0 in the sort.
    const bool scanner = r.alarmKinds[Scanner] && !r.alarmKinds[NoConnect];
    switch (column) {
        case 1:
            key = r.module;
            return true;
        case 2:
            // The Time column sorts by place in the file; startTime is not compared.
            key = position;
            return true;
        case 3:
            key = static_cast<double>(r.duration);
            return true;
        case 4:
            key = scanner ? r.frequencyMHz : 0;
            return true;
        case 5:
            key = scanner ? r.widthCode : 0;
            return true;
        case 6:
            key = scanner ? r.levelScanner : 0;
            return true;
        case 7:
            key = scanner ? r.levelZero : 0;
            return true;
        case 8:
            key = r.levelDc;
            return true;
        case 9:
            key = r.levelAc;
            return true;
        case 10:
            key = r.signalType;
            return true;
        default:
            return false;
    }
}

}  // namespace

LogRow BuildLogRow(const EventRecord& r, int k, const SettingsBlock& settings) {
    LogRow row;
    row[0].text = Format("%d", k + 1);
    row[1].text = ModuleText(r.module, settings);
    row[2].text = LocalTime(r.startTime);
    row[3].text = DurationText(r.duration);
    // NoConnect wins over the other kinds: the row ends here with its number, module, time and
    // duration, and no measured value reaches it.
    if (r.alarmKinds[NoConnect]) {
        for (int c = 4; c <= 10; ++c) row[c].placeholder = true;
        row[11] = {"NO CONNECT", true, false};
        return row;
    }
    std::string remark;
    if (r.alarmKinds[Scanner]) {
        // A frequency of 0 is shown as missing and gets no remark, while width and levels are
        // still written.
        if (r.frequencyMHz != 0.0) {
            row[4] = {Format("%.0f", r.frequencyMHz), true, false};
            remark = FrequencyRemark(r.frequencyMHz);
        } else {
            row[4].placeholder = true;
        }
        row[5] = {Format("%.1f", r.widthCode * 0.6), true, false};
        row[6] = {Format("%.1f", LevelCodeToDb(r.levelScanner)), true, false};
        row[7] = {Format("%.1f", LevelCodeToDb(r.levelZero)), true, false};
    } else {
        for (int c = 4; c <= 7; ++c) row[c].placeholder = true;
    }
    std::string comment;
    row[8] = {Format("%.1f", r.levelDc * 0.25), r.alarmKinds[DetectorDc] != 0, false};
    // Thresholds count quarters of a dB: 20 gives ">5.0dB". The two trailing spaces keep it apart
    // from the AC threshold, as in ">5.0dB  >3.0dB TV".
    if (r.alarmKinds[DetectorDc]) comment += Format(">%.1fdB  ", r.thresholdDc * 0.25);
    row[9] = {Format("%.1f", r.levelAc * 0.25), r.alarmKinds[DetectorAc] != 0, false};
    if (r.alarmKinds[DetectorAc]) comment += Format(">%.1fdB", r.thresholdAc * 0.25);
    static constexpr const char* signalNames[] = {"", "DECT", "GSM", "BL-TOOTH", "WLAN"};
    // The range test also guards the index into signalNames.
    if (r.signalType >= 1 && r.signalType <= 4)
        row[10] = {signalNames[r.signalType], IdentifiedFlag(r), false};
    else
        row[10].placeholder = true;
    row[11].text = comment + remark;
    return row;
}

std::vector<LogRow> LogListRows(std::span<const EventRecord> records, const SettingsBlock& settings) {
    std::vector<LogRow> rows;
    if (records.empty()) {
        rows.resize(2);
        rows[1][2].text = NoEventsText;
        return rows;
    }
    const std::vector<int> order =
        SortLogRecords(records, settings.logSortColumn, settings.logSortDescending != 0);
    rows.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        rows.push_back(BuildLogRow(records[order[k]], static_cast<int>(k), settings));
    return rows;
}

std::vector<int> SortLogRecords(std::span<const EventRecord> records, int column, bool descending) {
    std::vector<int> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    double probe;
    // The probe asks just whether the column has a key; which record it is tried on makes no
    // difference.
    if (records.empty() || !SortKey(records[0], 0, column, probe)) return order;
    std::vector<double> keys(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        SortKey(records[i], static_cast<int>(i), column, keys[i]);
    // A damaged record's NaN compares with nothing: such keys go last in either direction, so
    // that the comparison stays an ordering the sort can rely on.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const double x = keys[a], y = keys[b];
        if (std::isnan(x)) return false;
        if (std::isnan(y)) return true;
        // Descending compares the other way round instead of reversing the result, so ties keep
        // file order: keys 3, 1, 3 give positions 0, 2, 1.
        return descending ? x > y : x < y;
    });
    return order;
}

std::string LogColumnHeader(int column, int sortColumn, bool descending) {
    if (column < 0 || column >= LogColumnCount) return {};
    if (column != sortColumn) return LogColumnTitles[column];
    return std::string(descending ? "v " : "^ ") + LogColumnTitles[column];
}

bool ClickLogColumn(SettingsBlock& settings, int column, int listRows) {
    if (column <= 0 || column >= 10 || listRows == 0) return false;
    // A second click on the same column flips the direction; a new column starts ascending.
    if (column == settings.logSortColumn) {
        settings.logSortDescending = settings.logSortDescending ? 0 : 1;
    } else {
        settings.logSortColumn = static_cast<std::uint8_t>(column);
        settings.logSortDescending = 0;
    }
    return true;
}

}  // namespace kestal
