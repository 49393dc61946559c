// The main frame's side of the panels' own commands: the pop-up menu, the display switches,
// renaming, going offline, and the display settings of both displays.
#include "app/CMainFrame.h"
#include "monitor/CDlgKestal.h"
#include "monitor/DisplayOptionsForm.h"
#include "monitor/NameForm.h"
#include "monitor/PanelMenu.h"
#include "monitor/SpectrumExtras.h"
#include "monitor/SpectrumSettings.h"
#include "settings/FileReplace.h"
#include "settings/SharedSettings.h"

namespace kestal {

void CMainFrame::OnPanelRightButton(int module, int x, int y) {
    CDlgKestal* panel = Panel(module);
    if (!panel) return;
    // Done before the menu opens, so the alarm is acknowledged even when nothing is chosen.
    panel->state.alarmActive.store(0);  // a right click acknowledges the alarm
    const PanelPopup popup = MakePanelPopup(settings_, module, &additions_, panel->extras.Frozen());
    // An id of 0 means that no entry was chosen. Any other goes the same way as a key's command.
    if (const int id = host_.TrackPanelMenu(module, x, y, popup)) OnPanelCommand(module, id);
}

void CMainFrame::OnPanelCommand(int module, int id) {
    // The module is used as an array index further down, in additions_.panel among others, so a
    // bad one stops here.
    if (module < 0 || module >= MaxModules) return;
    // The display switches are tried first; only an id that is not one of them reaches the cases
    // below.
    if (FlipDisplaySwitch(settings_, module, id)) return;  // shown at the next repaint
    switch (id) {
        case ID_PANEL_CHANGE_NAME:
            RenamePanel(module);
            break;
        case ID_PANEL_TAKE_OFFLINE:
            // Stored before OnPanelOK runs, so that the call already finds the module marked
            // offline.
            SharedSettings(settings_).moduleOffline(module).store(1);
            OnPanelOK(module);
            break;
        // The panel menu and the spectrum commands have separate ids for the same action. These
        // actions are called without the module, so they do not depend on which panel the command
        // came from.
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
            // Ids not known here go on to the spectrum commands, where an unknown one has no
            // effect.
            OnSpectrumCommand(module, id);
            break;
    }
}

// Returns true only when the key was turned into a command. In the standard view, without a panel
// or for a key with no command it returns false and changes nothing.
bool CMainFrame::OnPanelKey(int module, int key, bool shift) {
    if (SharedSettings(settings_).spectrumView().load() == 0 || !Panel(module)) return false;
    const int id = SpectrumKeyCommand(key, shift);
    if (id == 0) return false;
    OnPanelCommand(module, id);
    return true;
}

void CMainFrame::OnPanelPlotClick(int module, int x) {
    CDlgKestal* panel = Panel(module);
    if (!panel || module < 0 || module >= MaxModules) return;
    panel->state.alarmActive.store(0);  // any click acknowledges the alarm
    // The click sets the delta marker only in the spectrum view and with that marker already on;
    // it does not switch the marker on, as the delta keys do.
    if (SharedSettings(settings_).spectrumView().load() != 0 && additions_.panel[module].deltaMarker)
        panel->extras.PlaceDelta(x);
}

// The additions' commands show at the panel's next pass, as the display switches do.
void CMainFrame::OnSpectrumCommand(int module, int id) {
    CDlgKestal* panel = Panel(module);
    if (!panel) return;
    SpectrumExtras& extras = panel->extras;
    PanelAdditions& a = additions_.panel[module];
    // A full copy from before the command; comparing with it at the end shows whether the host
    // must be told and whether anything needs saving.
    const ConsoleAdditions before = additions_;
    // Any nonzero value becomes 0, and 0 becomes 1.
    const auto flip = [](std::int32_t& value) { value = value ? 0 : 1; };
    // Choosing the current average again switches it off: 16 goes to 0, while 4 goes to 16.
    const auto average = [&a](int sweeps) { a.averageSweeps = a.averageSweeps == sweeps ? 0 : sweeps; };
    // Choosing a depth also turns the waterfall on. Unlike the averages, choosing the same depth
    // again does not turn it off.
    const auto history = [&a](int sweeps) {
        a.waterfallHistory = sweeps;
        a.waterfall = 1;
    };
    // Moving the delta marker switches it on first. Negative points move it left, positive ones
    // right.
    const auto delta = [&](int points) {
        a.deltaMarker = 1;
        extras.MoveDelta(points);
    };
    switch (id) {
        case ID_SPECTRUM_MAX_HOLD:
            flip(a.maxHold);
            break;
        case ID_SPECTRUM_MIN_HOLD:
            flip(a.minHold);
            break;
        case ID_SPECTRUM_RESET_HOLDS:
            // The holds live in the panel's extras, so additions_ stays equal to the copy and
            // nothing is saved.
            extras.ResetHolds();
            break;
        case ID_SPECTRUM_AVERAGE_4:
            average(4);
            break;
        case ID_SPECTRUM_AVERAGE_16:
            average(16);
            break;
        case ID_SPECTRUM_AVERAGE_64:
            average(64);
            break;
        case ID_SPECTRUM_NEXT_AVERAGE:  // off, 4, 16, 64, off
            // Tests ranges and not exact values, so a stored number outside the steps finds its
            // way back: 8 goes to 16, and 100 goes to 0.
            a.averageSweeps = a.averageSweeps == 0   ? 4
                              : a.averageSweeps < 16 ? 16
                              : a.averageSweeps < 64 ? 64
                                                     : 0;
            break;
        case ID_SPECTRUM_PEAK_MARKER:
            flip(a.peakMarker);
            break;
        case ID_SPECTRUM_PEAK_SEARCH:
            // Set and not flipped: a search with the marker already on must not hide it.
            a.peakMarker = 1;
            extras.PeakSearch();
            break;
        case ID_SPECTRUM_NEXT_PEAK:
            a.peakMarker = 1;
            extras.NextPeak();
            break;
        case ID_SPECTRUM_DELTA_MARKER:
            flip(a.deltaMarker);
            break;
        case ID_SPECTRUM_DELTA_LEFT:
            delta(-1);
            break;
        case ID_SPECTRUM_DELTA_RIGHT:
            delta(+1);
            break;
        case ID_SPECTRUM_DELTA_FAR_LEFT:
            delta(-10);
            break;
        case ID_SPECTRUM_DELTA_FAR_RIGHT:
            delta(+10);
            break;
        case ID_SPECTRUM_THRESHOLD:
            flip(a.thresholdLine);
            break;
        case ID_SPECTRUM_BAND_MARKS:
            // Kept once for the whole console, so this changes the marks for all panels, while the
            // other switches here belong to one.
            flip(additions_.bandMarks);
            break;
        case ID_SPECTRUM_WATERFALL:
            flip(a.waterfall);
            break;
        case ID_SPECTRUM_WATERFALL_32:
            history(32);
            break;
        case ID_SPECTRUM_WATERFALL_64:
            history(64);
            break;
        case ID_SPECTRUM_WATERFALL_128:
            history(128);
            break;
        case ID_SPECTRUM_FREEZE:
            // The frozen state is held in the extras and not in additions_, so this command causes
            // no save.
            extras.Freeze(!extras.Frozen());
            break;
        case ID_SPECTRUM_EXPORT_CSV:
            ExportTrace(module);
            break;
        case ID_SPECTRUM_EXPORT_PNG:
            ExportPicture(module);
            break;
        default:
            // An unknown id leaves before the host call and the save below.
            return;
    }
    // The host hears of the waterfall only when its switch or depth changed. Going from 32 to 64
    // while it is on sends 64; switching it off sends 0 but keeps the depth in waterfallHistory,
    // so switching it on again sends 64.
    if (a.waterfall != before.panel[module].waterfall ||
        a.waterfallHistory != before.panel[module].waterfallHistory)
        host_.SetPanelWaterfallRows(module, a.waterfall ? a.waterfallHistory : 0);
    // Compares all additions, so a command that ends with the same values, such as choosing the
    // depth already shown, does not write the file.
    if (!(additions_ == before)) SaveAdditions();
}

// Needs an existing panel, which OnSpectrumCommand has checked before calling.
void CMainFrame::ExportTrace(int module) {
    // A reference to the panel's own trace, not a copy, so later passes can change what it shows.
    const ShownTrace& trace = Panel(module)->extras.Trace();
    if (!trace.valid) {
        host_.ShowMessage("The panel has shown no spectrum yet.");
        return;
    }
    const std::string csv = TraceCsv(trace);  // before the dialog: the trace moves on meanwhile
    const auto path = host_.ChooseExportFile(module, HostPort::ExportKind::TraceCsv, DataFolder());
    // No path means that the dialog was cancelled; the text made above is dropped.
    if (!path) return;
    std::string error;
    if (!ReplaceFileContents(*path, csv, &error))
        host_.MessageBox("The trace could not be saved: " + error, "Error!", MessageButtons::Ok,
                         MessageIcon::Error);
}

// Unlike ExportTrace, nothing is captured before the dialog: the host is asked for the picture
// only once a path is chosen.
void CMainFrame::ExportPicture(int module) {
    const auto path = host_.ChooseExportFile(module, HostPort::ExportKind::PicturePng, DataFolder());
    if (!path) return;
    std::string error;
    if (!host_.SavePanelPicture(module, *path, &error))
        host_.MessageBox("The picture could not be saved: " + error, "Error!", MessageButtons::Ok,
                         MessageIcon::Error);
}

void CMainFrame::RenamePanel(int module) {
    NameForm form = LoadNameForm(settings_, module);
    // A cancelled dialog never reaches ApplyNameForm, and the title is set only after the form was
    // applied, so a refused name leaves the old title.
    if (!host_.RunNameDialog(form) || !ApplyNameForm(form, settings_, module)) return;
    host_.SetPanelTitle(module, PanelTitle(module));
}

// The view decides which settings open. The standard view runs a form that is applied only when
// the dialog is confirmed; the spectrum view shows a dialog whose object is kept between openings.
void CMainFrame::OpenDisplaySettings() {
    if (SharedSettings(settings_).spectrumView().load() == 0) {
        DisplayOptionsForm form = LoadDisplayOptionsForm(settings_);
        if (host_.RunDisplayOptionsDialog(form)) ApplyDisplayOptionsForm(form, settings_);
        return;
    }
    // Made on the first opening only, so its notices appear once, before the dialog is shown;
    // later openings go straight to showing it.
    if (!spectrumDialog_) {
        spectrumDialog_ = std::make_unique<SpectrumSettings>(settings_, subtraction_);
        for (const SpectrumNotice& notice : spectrumDialog_->OnInitDialog().notices)
            host_.MessageBox(notice.text, notice.caption, MessageButtons::Ok,
                             notice.error ? MessageIcon::Error : MessageIcon::Warning);
    }
    host_.ShowSpectrumDialog();
}

}  // namespace kestal
