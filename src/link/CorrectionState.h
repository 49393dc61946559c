// The correction-table request: raised by the service dialog, answered over the link,
// shown by the main view. Lives for the whole run and is not saved.
#pragma once

#include <atomic>
#include <cstdint>

#include "link/WireFormat.h"
#include "settings/SettingsBlock.h"

namespace kestal {

struct CorrectionState {
    std::atomic<std::int32_t> requested[MaxModules]{};  // correctionRequested
    std::atomic<std::int32_t> pending{0};               // correctionPending
    std::int32_t cycles = 0;                            // CMainFrame::correctionCycles (worker only)
    std::atomic<std::int32_t> table[MaxModules][CorrectionValueCount]{};  // CorrectionTable

    void Request() {
        for (auto& r : requested) r.store(1);
        pending.store(1);
    }
    void ClearRequests() {
        for (auto& r : requested) r.store(0);
        pending.store(0);
    }
};

}  // namespace kestal
