// Decoding the reports of one poll cycle into the module states.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "link/CorrectionState.h"
#include "link/ReportValues.h"
#include "link/WireFormat.h"
#include "settings/SharedSettings.h"

namespace kestal {

// One 530-byte slot per module index, alive for the worker's whole run.
struct ReportSlots {
    std::uint8_t slot[MaxModules][ModuleReportSize];

    // Before a cycle's reads: slots 0..N-1 marked as "no report".
    void MarkEmpty(int moduleCount) {
        for (int i = 0; i < moduleCount && i < MaxModules; ++i) slot[i][0] = NoReportMarker;
    }
    // Stores a block read from the wire; false for the terminator.
    bool Store(const std::uint8_t* block) {
        if (block[0] >= TerminatorIndex) return false;
        std::memcpy(slot[block[0]], block, ModuleReportSize);
        return true;
    }
};

// Figures of the link: the main view's diagnostics, and the counts of its health.
struct LinkDiagnostics {
    std::atomic<std::uint32_t> reportsWithWidth{0};  // CMainFrame::reportsWithWidth
    std::atomic<std::int32_t> tmp3{0};               // byte 526 of slot 0
    std::atomic<std::int32_t> tmp4{0};               // byte 527 of slot 0
    // For the link's health: cycles that completed, and blocks that came short or cycles whose
    // terminator never came.
    std::atomic<std::uint64_t> goodCycles{0};
    std::atomic<std::uint32_t> badBlocks{0};
};

// Decodes slot b of module i into v; the diagnostic bytes come from slot0, whatever the module. Returns true
// when the panel must be shown now (the module's sixth report while it is neither in service nor offline).
bool DecodeModuleReport(std::uint8_t* b, const std::uint8_t* slot0, int i, ReportValues& v, SharedSettings s,
                        CorrectionState& correction, LinkDiagnostics& diagnostics);

// After all modules: ends the correction request once answered or after four frames.
void FinishCorrectionRequest(CorrectionState& correction, int moduleCount);

// The decoding of one cycle. withPanel(i, fn) runs fn(ReportValues&) on module i's values
// under the panel guard and the panel's lock, or skips the panel; showPanel(i) asks for the
// panel to be shown.
template <class WithPanel, class ShowPanel>
void DecodeReports(ReportSlots& reportSlots, int moduleCount, SharedSettings s, CorrectionState& correction,
                   LinkDiagnostics& diagnostics, WithPanel&& withPanel, ShowPanel&& showPanel) {
    for (int i = 0; i < moduleCount && i < MaxModules; ++i) {
        bool show = false;
        withPanel(i, [&](ReportValues& v) {
            show = DecodeModuleReport(reportSlots.slot[i], reportSlots.slot[0], i, v, s, correction,
                                      diagnostics);
        });
        if (show) showPanel(i);
    }
    FinishCorrectionRequest(correction, moduleCount);
}

}  // namespace kestal
