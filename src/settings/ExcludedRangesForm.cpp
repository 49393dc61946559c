/*
 * Moves the excluded frequency ranges between the settings block and a form of text rows. Loading
 * prints each record as decimal text. Applying parses the rows one by one, stores them through
 * atomic accessors because another thread reads them meanwhile, and folds all row errors into one
 * message.
 */
#include "settings/ExcludedRangesForm.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "settings/FieldReader.h"
#include "settings/SharedSettings.h"

namespace kestal {

ExcludedRangesForm LoadExcludedRangesForm(const SettingsBlock& s) {
    ExcludedRangesForm form;
    for (int k = 0; k < ExcludedRangeCount; ++k) {
        const ExcludedRange& range = s.excludedRange[k];
        form.rows[k] = {range.enabled != 0, std::to_string(range.fromMHz), std::to_string(range.toMHz)};
    }
    return form;
}

ApplyOutcome ApplyExcludedRangesForm(const ExcludedRangesForm& form, SettingsBlock& s) {
    const SharedSettings shared(s);  // the polling worker reads the ranges
    bool error = false;
    for (int k = 0; k < ExcludedRangeCount; ++k) {
        const ExcludedRangeRow& row = form.rows[k];
        const std::int32_t from = LeadingInteger(row.fromMHz);
        const std::int32_t to = LeadingInteger(row.toMHz);
        // The flag drops before the bounds change and rises only after they pass, so the row is
        // marked off in between. A checked row of 900 to 100 keeps its bounds but stays off, and
        // so does one with empty edits, which read as 0.
        shared.rangeEnabled(k).store(0);
        shared.rangeFromMHz(k).store(from);
        shared.rangeToMHz(k).store(to);
        if (!row.checked) continue;
        if (to < from || from < ExcludedRangeLowestMHz || to > ExcludedRangeHighestMHz)
            error = true;
        else
            shared.rangeEnabled(k).store(1);
    }
    ApplyOutcome outcome;
    if (error) outcome.errors.emplace_back(ExcludedRangesMessage);
    return outcome;
}

}  // namespace kestal
