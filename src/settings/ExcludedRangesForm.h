// The excluded-ranges dialog (CDlgSettingsReject): ten rows of a tick and two bounds in MHz.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/FormCheck.h"
#include "settings/SettingsBlock.h"

namespace kestal {

inline constexpr std::string_view ExcludedRangesMessage =
    "Invalid excluded frequencies data. The correct format: 70–1200 MHz, increasing only";
inline constexpr std::int32_t ExcludedRangeLowestMHz = 70;
inline constexpr std::int32_t ExcludedRangeHighestMHz = 1200;

struct ExcludedRangeRow {
    bool checked = false;
    std::string fromMHz;  // as typed
    std::string toMHz;
};

struct ExcludedRangesForm {
    std::array<ExcludedRangeRow, ExcludedRangeCount> rows;  // row k + 1 is record k
};

ExcludedRangesForm LoadExcludedRangesForm(const SettingsBlock& s);
// The OK: every row's bounds are stored as typed (their leading integers); a checked row is in
// force when 70 <= from <= to <= 1200. Rows in error give the one message, however many.
ApplyOutcome ApplyExcludedRangesForm(const ExcludedRangesForm& form, SettingsBlock& s);

}  // namespace kestal
