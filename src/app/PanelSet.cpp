/*
 * Creates and destroys the MaxModules panels, carrying three values of each panel's state over in
 * kept_, so that panels made by a later Create start with the counts their predecessors had.
 */
#include "app/PanelSet.h"

#include <chrono>
#include <thread>

namespace kestal {

void PanelSet::Create() {
    if (created_) return;
    for (int i = 0; i < MaxModules; ++i) {
        auto panel = std::make_unique<CDlgKestal>(i);
        panel->state.persistCount = kept_.persistCount[i];
        panel->state.eventsOpened = kept_.eventsOpened[i];
        panel->state.eventsClosed = kept_.eventsClosed[i];
        panels_[i] = std::move(panel);
    }
    created_ = true;
    panelGuard.store(PanelsFree, std::memory_order_release);
}

void PanelSet::Destroy() {
    if (!created_) return;
    constexpr auto Step = std::chrono::milliseconds(30);
    // A failed exchange overwrites expected, so it is reset before each retry. Destroy leaves the
    // guard at PanelsRebuilding; Create's release store frees it again.
    for (std::int32_t expected = PanelsFree;
         !panelGuard.compare_exchange_strong(expected, PanelsRebuilding, std::memory_order_acquire);
         expected = PanelsFree)
        std::this_thread::sleep_for(Step);
    for (int i = 0; i < MaxModules; ++i) {
        const ModuleState& s = panels_[i]->state;
        kept_.persistCount[i] = s.persistCount;
        kept_.eventsOpened[i] = s.eventsOpened;
        kept_.eventsClosed[i] = s.eventsClosed;
        panels_[i].reset();
    }
    created_ = false;
}

}  // namespace kestal
