/*
 * Builds and tears down the module panels, with kept_ carrying three counters per module from a
 * destroyed panel to its successor.
 */
#include "monitor/PanelSet.h"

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
    // Freed last, once each slot holds its panel, because TryUse looks a panel up only after
    // taking the guard.
    panelGuard.Free();
}

void PanelSet::Destroy() {
    if (!created_) return;
    panelGuard.HoldForRebuild();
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
