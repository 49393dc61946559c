/*
 * Decides first-run values, the end of an adaptation, the tray picture and window placement from
 * the values passed in, without touching a window.
 */
#include "app/FrameRules.h"

#include "app/Commands.h"
#include "settings/SharedSettings.h"

namespace kestal {

// List entries 0 to 30 stand for 2 to 32 modules, so a count of 5 selects entry 3. Other counts, 1
// included, select nothing (-1).
FirstRunChoice FirstRunInitialChoice(const SettingsBlock& s) {
    FirstRunChoice choice;
    const int count = s.moduleCount;
    choice.selectedEntry = (count >= 2 && count <= 32) ? count - 2 : -1;
    choice.noShow = s.firstRunNoShow != 0;
    return choice;
}

void ApplyFirstRunOK(SettingsBlock& s, const FirstRunChoice& choice) {
    const int count =
        (choice.selectedEntry >= 0 && choice.selectedEntry <= 30) ? choice.selectedEntry + 2 : 1;
    SharedSettings(s).moduleCount().store(static_cast<std::uint8_t>(count));
    // With entry 3 the count is 5: modules 0 to 4 are put online and the rest offline. The enabled
    // mark is cleared for all of them.
    for (int i = 0; i < MaxModules; ++i) {
        SharedSettings(s).moduleEnabled(i).store(0);
        SharedSettings(s).moduleOffline(i).store(i < count ? 0 : 1);
    }
    s.firstRunNoShow = choice.noShow ? 1 : 0;
}

bool FirstRunDue(const SettingsBlock& s) {
    return s.firstRunDone == 0 || s.firstRunNoShow == 0;
}

bool AdaptationFinished(const SettingsBlock& s) {
    bool anyAdapting = false;
    for (const AdaptTrack& t : s.adaptTrack) {
        // A stable count of 0 means the module takes no part. With no module taking part the
        // result is false.
        if (t.stableCount == 0) continue;
        anyAdapting = true;
        if (t.complete == 0) return false;
    }
    return anyAdapting;
}

int ChooseTrayIcon(std::span<const TrayModuleValues> modules, int modeFlags, bool adaptationFinished,
                   bool blinkPhase, int& trayFrame) {
    bool connected = false;
    bool eventOpen = false;
    for (const auto& m : modules) {
        if (m.missedReports < 35) connected = true;
        if (m.eventsOpened > m.eventsClosed) eventOpen = true;
    }
    if (!connected) return TrayNoModule;
    if (modeFlags != ModeDetecting) return adaptationFinished ? TrayAdaptationFinished : TrayAdapting;
    if (eventOpen && blinkPhase) return TrayEventOpen;
    // Steps before use, so frame 0 shows picture 1 and frame 3 wraps to 0. The caller keeps
    // trayFrame between calls, starting no lower than -1.
    trayFrame = trayFrame >= 3 ? 0 : trayFrame + 1;
    constexpr int frames[] = {TrayDetecting0, TrayDetecting1, TrayDetecting2, TrayDetecting3};
    return frames[trayFrame];
}

Rect StoredPanelRect(const Rect& stored, const Rect& window, bool spectrumView) {
    if (!spectrumView) return window;
    // A stored 170 x 90 panel with its window now at (300, 200) gives (300, 200, 470, 290).
    return Rect{window.left, window.top, window.left + stored.right - stored.left,
                window.top + stored.bottom - stored.top};
}

bool MainWindowMaximised(const Rect& r) {
    // The first cast makes the whole sum long long, so large coordinates cannot overflow. An
    // all-zero rectangle counts as maximised.
    return static_cast<long long>(r.left) + r.top + r.right + r.bottom <= 200;
}

}  // namespace kestal
