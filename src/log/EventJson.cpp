/*
 * Builds one JSON object from an event record and the list row made of it, then turns it into a
 * line of text. Times, open state and kinds come from the record; the name, figures, signal and
 * comment come from the row's cells by fixed position, so both must describe the same event. An
 * unknown value is written as null, while end is left out unless a length was measured.
 */
#include "log/EventJson.h"

#include <charconv>
#include <cmath>

#include "log/LogExport.h"

namespace kestal {

const char* const JsonKindNames[AlarmKindCount] = {"NoConnect", "DetectorDc", "DetectorAc", "Dect",   "Gsm",
                                                   "Bluetooth", "Wlan",       "Reserved",   "Scanner"};

// The whole text must parse: "12" stays an integer, "12.5" becomes a double, "12 dB" or an
// overflowing number gives null.
Json NumberCell(const LogCell& cell) {
    if (cell.placeholder || cell.text.empty()) return nullptr;
    const char* begin = cell.text.data();
    const char* end = begin + cell.text.size();
    if (cell.text.find_first_of(".eE") == std::string::npos) {
        long long whole = 0;
        const auto [stop, error] = std::from_chars(begin, end, whole);
        if (error == std::errc() && stop == end) return whole;
        return nullptr;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return nullptr;
    return value;
}

namespace {

Json TextOrNull(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

}  // namespace

void AddEventFields(Json& o, const EventRecord& r, const LogRow& row) {
    o["module"] = r.module + 1;
    // The module cell is "number name"; a module beyond the name table has no name.
    const auto blank = row[1].text.find(' ');
    // Cut at the first blank only, so "3 Hall East" gives "Hall East".
    o["name"] = r.module < MaxModules && blank != std::string::npos ? Json(row[1].text.substr(blank + 1))
                                                                    : Json(nullptr);
    const std::string start = IsoLocalTime(r.startTime);
    o["start"] = TextOrNull(start);
    o["startTime"] = r.startTime;
    // 0 is still open and 1 closed without a known length, so an event that really lasted one
    // second also gets a null duration.
    const bool measured = r.duration != 0 && r.duration != 1;
    std::int64_t endTime = 0;
    // The checked addition keeps an absurd stored length from overflowing; end is then omitted.
    if (measured && !start.empty() && !__builtin_add_overflow(r.startTime, r.duration, &endTime))
        o["end"] = TextOrNull(IsoLocalTime(endTime));
    o["open"] = r.duration == 0;
    o["duration"] = measured ? Json(r.duration) : Json(nullptr);
    Json kinds = Json::array();
    for (int k = 0; k < AlarmKindCount; ++k)
        if (r.alarmKinds[k]) kinds.push_back(JsonKindNames[k]);
    o["kinds"] = std::move(kinds);
    o["frequencyMHz"] = NumberCell(row[4]);
    o["widthMHz"] = NumberCell(row[5]);
    o["levelScannerDb"] = NumberCell(row[6]);
    o["levelZeroDb"] = NumberCell(row[7]);
    o["levelDcDb"] = NumberCell(row[8]);
    o["levelAcDb"] = NumberCell(row[9]);
    o["signal"] = TextOrNull(row[10].text);
    // Unlike signal, an empty comment stays "".
    o["comment"] = row[11].text;
}

std::string JsonLine(const Json& object) {
    // Indent -1 keeps the object on one line, and line breaks inside texts are escaped.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace kestal
