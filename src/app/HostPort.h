// The window shell, as the engine asks for it: panels, the main window, timers, the tray icon,
// message boxes and dialogs. The Qt console implements it; QuietHost gives the windowless hosts
// (the headless console, the tests) their no-op defaults. Calls come from the window thread,
// except those of LinkPort marked "any thread".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/AlarmNotices.h"
#include "app/Observation.h"
#include "link/LinkPort.h"
#include "settings/ExcludedRangesForm.h"
#include "settings/ServiceForms.h"
#include "settings/SettingsBlock.h"
#include "settings/SettingsForm.h"

namespace kestal {

struct NameForm;
struct DisplayOptionsForm;
struct PanelPopup;

// What the first-run dialog shows and returns.
struct FirstRunChoice {
    int selectedEntry = -1;  // list entry: 0 is "2" ... 30 is "32"; -1 none
    bool noShow = false;     // "Do not show this window again"
};

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Exclamation, Warning, Information, Error };
enum class Answer { Ok, Cancel, Yes, No };

inline constexpr std::string_view AppTitle = "Kestal";  // caption of boxes that name none

class HostPort : public LinkPort {
  public:
    // A message box; returns the button pressed.
    virtual Answer MessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                              MessageIcon icon) = 0;
    // The plain OK box with the exclamation icon and the application title.
    void ShowMessage(std::string_view text) final {
        MessageBox(text, AppTitle, MessageButtons::Ok, MessageIcon::Exclamation);
    }

    // Panels and the main window. Rectangles are screen coordinates.
    virtual void SetPanelTitle(int module, const std::string& title) = 0;
    // A panel's tooltip (empty: none): how late its module's report is.
    virtual void SetPanelToolTip(int module, const std::string& text) = 0;
    // spectrumLayout: a fixed size with the 560 x 290 client area the spectrum display draws in,
    // at rect's top-left corner, without sizing border.
    virtual void PlacePanel(int module, const Rect& rect, bool spectrumLayout) = 0;
    // The rows a panel of the spectrum display needs below its plot for its waterfall (0: none):
    // its client area grows by them, now and whenever it takes the spectrum layout.
    virtual void SetPanelWaterfallRows(int module, int rows) = 0;
    virtual std::optional<Rect> PanelWindowRect(int module) const = 0;  // none while it has no window
    virtual void PlaceMainWindow(const std::optional<Rect>& rect) = 0;  // none: maximised
    virtual std::optional<Rect> MainWindowRect() const = 0;             // none without a window
    virtual void RepaintView() = 0;                                     // the main view behind the panels
    virtual std::optional<Rect> ViewRect() const = 0;  // the main view; none without a window

    // The frame's two timers (500 ms and 1000 ms); they call CMainFrame::OnTimer1 and OnTimer2.
    virtual void StartTimers() = 0;
    virtual void StopTimers() = 0;

    // Modal dialogs of the shell: true on OK with the form filled in.
    virtual bool RunFirstRunDialog(FirstRunChoice& choice) = 0;
    virtual void ShowAboutDialog() = 0;
    // The settings dialogs: true on OK, with the form as the operator left it. While the
    // settings dialog is open, its "здесь ..." button calls CMainFrame::OpenExcludedRanges; the
    // service menu's request button calls CMainFrame::RequestCorrectionTable.
    // onOK runs at OK once the framework's field checks passed, before the dialog closes: the
    // form's rules are applied and their boxes shown while the dialog is still in view.
    template <class Form>
    using FormOK = std::function<void(const Form&)>;
    virtual bool RunSettingsDialog(SettingsForm& form, const FormOK<SettingsForm>& onOK) = 0;
    virtual bool RunExcludedRangesDialog(ExcludedRangesForm& form,
                                         const FormOK<ExcludedRangesForm>& onOK) = 0;
    virtual bool RunServiceMenuDialog(ServiceMenuForm& form) = 0;
    virtual bool RunAdditionalSettingsDialog(AdditionalSettingsForm& form) = 0;
    // The panels' modal dialogs: "Enter name" and "Display".
    virtual bool RunNameDialog(NameForm& form) = 0;
    virtual bool RunDisplayOptionsDialog(DisplayOptionsForm& form) = 0;
    // The modeless "Spectrum settings" (its rules: CMainFrame::SpectrumDialog()).
    virtual void ShowSpectrumDialog() = 0;
    virtual void HideSpectrumDialog() = 0;
    // A panel's pop-up menu at a point of its client area; the command chosen, 0 for none.
    virtual int TrackPanelMenu(int module, int x, int y, const PanelPopup& popup) = 0;
    // The Open or Save As dialog with the filter "CFG files (*.cfg)", opened in `folder`; none
    // when cancelled.
    virtual std::optional<std::string> ChooseSettingsFile(bool save, const std::string& folder) = 0;

    // The Save As dialog for a panel's trace ("CSV files (*.csv)") or picture ("PNG files
    // (*.png)"), opened in `folder`; none when cancelled.
    enum class ExportKind { TraceCsv, PicturePng };
    virtual std::optional<std::string> ChooseExportFile(int module, ExportKind kind,
                                                        const std::string& folder) = 0;
    // The panel's picture as it shows it, written to path as PNG; false, with *error, when not.
    virtual bool SavePanelPicture(int module, const std::string& path, std::string* error) = 0;

    // Log windows: shows window 0 or 1 of the frame (created at the first call) with its title.
    virtual void ShowLogWindow(int window) = 0;
    // CDlgFirst1, modal: its check box stores into noDateWarning at every click.
    virtual void RunDateWarningDialog(std::int32_t& noDateWarning) = 0;
    // The Save As dialog with the filter "HTML files (*.html)"; none when cancelled.
    virtual std::optional<std::string> ChooseReportFile() = 0;

    // Tray icon: false when there is no notification area (the console runs without one).
    virtual bool AddTrayIcon() = 0;
    virtual void SetTrayIcon(int icon) = 0;
    virtual void RemoveTrayIcon() = 0;

    // A change of the link or the mode, or an event opened or closed: the headless console
    // prints it; a window shows these otherwise.
    virtual void Observe(const Observation& observation) = 0;
    // A desktop notification of new alarms (when chosen); a click on it comes back as
    // CMainFrame::OnAlarmNoticeClicked. Windowless hosts have no desktop to tell.
    virtual void NotifyAlarm(const AlarmNotice&) {}
    // A panel in front of the others, and the main window in front of the desktop.
    virtual void BringPanelForward(int) {}
    // The program is being ended (a signal, a close asked during a modal dialog): long start-up
    // work stops early, so that the orderly close comes at once.
    virtual bool CloseRequested() const { return false; }
    // The first-run question was answered beforehand (the headless console's --modules): it is
    // put even where it was turned off.
    virtual bool FirstRunAnswered() const { return false; }
};

}  // namespace kestal
