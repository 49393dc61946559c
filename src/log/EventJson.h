// One event as a JSON object: the fields kestal-log's JSON lines and the published events share,
// made of the list's own row (LogRows.h) so that every reader sees what a log window shows.
// The key order is fixed (ordered_json): lines stay comparable by eye and by diff.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "log/EventRecord.h"
#include "log/LogRows.h"

namespace kestal {

using Json = nlohmann::ordered_json;

// The names of the alarm kinds in JSON, by AlarmKind.
extern const char* const JsonKindNames[AlarmKindCount];

// A cell that shows a number: the number as the list shows it (an integer stays one), or null
// where it shows none or none that JSON can carry.
Json NumberCell(const LogCell& cell);

// Appends the record's fields to object: module, name, start, startTime, end (when measured),
// open, duration, kinds, the frequency, width and levels, signal and comment.
void AddEventFields(Json& object, const EventRecord& r, const LogRow& row);

// One line of JSON, ended by "\n"; text that is not UTF-8 is replaced, never thrown on.
std::string JsonLine(const Json& object);

}  // namespace kestal
