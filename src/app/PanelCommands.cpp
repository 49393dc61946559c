// The main frame's side of the panels' own commands: the pop-up menu, the display switches,
// renaming, going offline, and the display settings of both displays.
#include "app/CMainFrame.h"
#include "monitor/CDlgKestal.h"
#include "monitor/DisplayOptionsForm.h"
#include "monitor/NameForm.h"
#include "monitor/PanelMenu.h"
#include "monitor/SpectrumSettings.h"
#include "settings/SharedSettings.h"

namespace kestal {

void CMainFrame::OnPanelRightButton(int module, int x, int y) {
    CDlgKestal* panel = Panel(module);
    if (!panel) return;
    panel->state.alarmActive.store(0);  // a right click acknowledges the alarm
    const PanelPopup popup = MakePanelPopup(settings_, module);
    if (const int id = host_.TrackPanelMenu(module, x, y, popup)) OnPanelCommand(module, id);
}

void CMainFrame::OnPanelCommand(int module, int id) {
    if (module < 0 || module >= MaxModules) return;
    if (FlipDisplaySwitch(settings_, module, id)) return;  // shown at the next repaint
    switch (id) {
        case ID_PANEL_CHANGE_NAME:
            RenamePanel(module);
            break;
        case ID_PANEL_TAKE_OFFLINE:
            SharedSettings(settings_).moduleOffline(module).store(1);
            OnPanelOK(module);
            break;
        case ID_PANEL_ADAPTATION:
        case ID_SPECTRUM_ADAPTATION:
            StartAdaptation();
            break;
        case ID_PANEL_DETECTING:
        case ID_SPECTRUM_DETECTING:
            StartDetecting();
            break;
        case ID_PANEL_CLEAR_ADAPTATION:
        case ID_SPECTRUM_CLEAR_ADAPTATION:
            ConfirmClearAdaptation();
            break;
        case ID_PANEL_GOTO_SPECTRUM:
            ShowSpectrumView();
            break;
        case ID_PANEL_GOTO_STANDARD:
            ShowStandardView();
            break;
        case ID_PANEL_DISPLAY_SETTINGS:
            OpenDisplaySettings();
            break;
        default:
            break;
    }
}

void CMainFrame::RenamePanel(int module) {
    NameForm form = LoadNameForm(settings_, module);
    if (!host_.RunNameDialog(form) || !ApplyNameForm(form, settings_, module)) return;
    host_.SetPanelTitle(module, PanelTitle(module));
}

void CMainFrame::OpenDisplaySettings() {
    if (SharedSettings(settings_).spectrumView().load() == 0) {
        DisplayOptionsForm form = LoadDisplayOptionsForm(settings_);
        if (host_.RunDisplayOptionsDialog(form)) ApplyDisplayOptionsForm(form, settings_);
        return;
    }
    if (!spectrumDialog_) {
        spectrumDialog_ = std::make_unique<SpectrumSettings>(settings_, subtraction_);
        for (const SpectrumNotice& notice : spectrumDialog_->OnInitDialog().notices)
            host_.MessageBox(notice.text, notice.caption, MessageButtons::Ok,
                             notice.error ? MessageIcon::Error : MessageIcon::Warning);
    }
    host_.ShowSpectrumDialog();
}

}  // namespace kestal
