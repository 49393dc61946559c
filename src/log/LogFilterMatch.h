// The conditions of a log window's filter that decide about one record on its own
// (the period bounds depend on the file order and are applied by the query itself).
#pragma once

#include "log/EventRecord.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// Minimum length, frequency range, signal type and selected modules, in that order.
bool PassesRecordConditions(const EventRecord& r, const LogFilter& f);

}  // namespace kestal
