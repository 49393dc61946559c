/*
 * Carries the frame's requests to Qt and the user's actions back to the frame, which is reached
 * through slot_.frame and looked up at the moment of use, because it is cleared on closing. Panels
 * are made on first need and kept by module number. Requests to repaint or show a panel gather as
 * bits in a mask, and one queued call serves them together. Modal dialogs run inside a ModalScope;
 * a close that comes meanwhile sets closePending_, ends the dialogs and is tried again once they
 * have returned. Callers check the module number before a panel is made.
 */
#include "ui/QtHost.h"

#include <QBuffer>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QScreen>
#include <QStatusBar>
#include <QTime>

#include "app/CMainFrame.h"
#include "app/LogWindow.h"
#include "app/PanelLayout.h"
#include "app/Publishing.h"
#include "settings/FileReplace.h"
#include "ui/CAboutDlg.h"
#include "ui/CDlgFirst.h"
#include "ui/CDlgFirst1.h"
#include "ui/CDlgName.h"
#include "ui/CDlgProc.h"
#include "ui/CDlgProc1.h"
#include "ui/CDlgPrt.h"
#include "ui/CDlgService.h"
#include "ui/CDlgSet.h"
#include "ui/CDlgSettingsReject.h"
#include "ui/CDlgSevice1.h"
#include "ui/CDlgSpectrum.h"
#include "ui/CDlgStandart.h"
#include "ui/MessageBoxes.h"
#include "ui/PanelPopupMenu.h"
#include "ui/SettingsFileDialog.h"
#include "ui/TerminationSignals.h"

namespace kestal {

namespace {

// The window's normal place before any is stored: its frame fills the screen's available area,
// which the factory layout of the panels is made for.
QRect DefaultFrameGeometry() {
    // Qt gives null when no screen is attached; the fixed rectangle then stands in.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 720);
}

// Module 3 gives 8. The number must lie in 0 to 31, since a wider shift of a 32-bit value is
// undefined; the request methods check it first.
std::uint32_t Bit(int module) {
    return std::uint32_t{1} << module;
}

// A close that found a dialog the host did not open itself looks again this much later.
constexpr int CloseRetryMs = 100;

}  // namespace

// Around every modal dialog the host runs. When the last one ends with a close pending, the
// close is queued: it runs once the frame's call that opened the dialog has returned.
class QtHost::ModalScope {
  public:
    // Whether the console is in front is read here, before the dialog exists, since opening it
    // takes the activation away.
    explicit ModalScope(QtHost& host) : host_(host), foreground_(host.IsForeground()) { ++host_.modalDepth_; }
    ~ModalScope() {
        // The scope is declared before its dialog, so the dialog is already destroyed when this
        // runs. With one dialog inside another the depth goes 2, 1, 0, and the pending close is
        // asked for just once, at 0.
        if (foreground_) host_.KeepForegroundAfterModal();
        if (--host_.modalDepth_ == 0 && host_.closePending_ && !host_.creating_) host_.RequestClose();
    }
    // A copy would lower the depth a second time for one raise, and a close could then run under
    // an open dialog.
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

  private:
    QtHost& host_;
    bool foreground_;  // the console was in front when the dialog opened
};

QtHost::QtHost() {
    // The commands are filled in before the window and the tray menu are built on them. The frame
    // is looked up at each call, so a command counts as disabled and does nothing while there is
    // none.
    commands_.isEnabled = [this](int id) { return slot_.frame && slot_.frame->IsCommandEnabled(id); };
    commands_.isChecked = [this](int id) { return slot_.frame && slot_.frame->IsCommandChecked(id); };
    commands_.run = [this](int id) {
        if (slot_.frame) slot_.frame->OnCommand(id);
    };
    window_ = std::make_unique<MainWindow>(slot_, commands_, [this] { return OnWindowClosing(); });
    // A definite place and a laid-out window before anything is mapped to the screen, so that
    // panels placed before the window shows keep their screen positions.
    window_->ensurePolished();
    if (QLayout* layout = window_->layout()) layout->activate();
    // Panel positions are relative to the view, so when the view itself moves on the screen, the
    // shift handed over is added to each panel that exists.
    placement_ =
        std::make_unique<WindowPlacement>(*window_, *window_->View().viewport(), [this](QPoint shift) {
            for (PanelWindow* panel : panels_)
                if (panel) panel->move(panel->pos() + shift);
        });
    placement_->PlaceFrame(DefaultFrameGeometry());
    window_->View().viewport()->installEventFilter(this);  // its size keeps the panels within reach

    FillCommandMenu(trayMenu_, TrayMenuItems, commands_);
    tray_ = std::make_unique<CSystemTray>(trayMenu_, [this] {
        window_->raise();
        window_->activateWindow();
    });

    // The periods are set here, but ticking begins with StartTimers. A tick already under way when
    // the frame goes finds the null pointer and does nothing.
    timer1_.setInterval(CMainFrame::Timer1Period);
    timer2_.setInterval(CMainFrame::Timer2Period);
    connect(&timer1_, &QTimer::timeout, this, [this] {
        if (slot_.frame) slot_.frame->OnTimer1();
    });
    connect(&timer2_, &QTimer::timeout, this, [this] {
        if (slot_.frame) slot_.frame->OnTimer2();
    });
}

QtHost::~QtHost() {
    // Cleared first, because destroying the windows below may still run callbacks that ask for the
    // frame.
    slot_.frame = nullptr;
    // Deleted by hand: a dialog opened while the main window was hidden has no parent to delete
    // it.
    delete linkErrorDialog_;
}

// Null both for a number out of range and for a panel not made yet, where EnsurePanel would make
// one.
PanelWindow* QtHost::Panel(int module) const {
    return ValidModule(module) ? panels_[module] : nullptr;
}

PanelWindow& QtHost::EnsurePanel(int module) {
    // A reference to the array's slot, so that the assignment below stores the new panel. The
    // index is not checked here: the caller must have done so.
    PanelWindow*& panel = panels_[module];
    if (!panel) {
        panel = new PanelWindow(slot_, module);
        // The view takes ownership of the panel. Its own flags are passed along so that it keeps
        // them under its new parent.
        window_->View().addSubWindow(panel, panel->windowFlags());
        // A new panel stays hidden until ShowPanel, so setting its title, tool tip or place
        // beforehand does not make it appear.
        panel->hide();
    }
    return *panel;
}

QPoint QtHost::ToScreen(QPoint viewPoint) const {
    return placement_->ToScreen(viewPoint);
}

QPoint QtHost::FromScreen(QPoint screenPoint) const {
    return placement_->FromScreen(screenPoint);
}

// Answers whether the window may close now. The frame must not be closed while one of its calls is
// still waiting for a dialog or menu, or during creation, so such a close is refused and
// remembered.
bool QtHost::OnWindowClosing() {
    if (creating_ || modalDepth_ > 0 || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget()) {
        closePending_ = true;
        // This ends the dialogs' loops, but their exec calls return only after this method has, so
        // modalDepth_ still counts them below.
        EndModalWindows();
        // With a dialog of the host's own, the last ModalScope asks for the close again. A dialog
        // or popup opened elsewhere has no scope, so a timer tries again, as often as it takes.
        if (!creating_ && modalDepth_ == 0)
            QTimer::singleShot(CloseRetryMs, window_.get(), [this] { window_->close(); });
        return false;
    }
    // From here the close goes through. The order matters: no timer may tick into a closing frame,
    // and the log windows work on objects got from the frame, so they go before it.
    closePending_ = false;
    StopTimers();
    for (CDlgPrt*& log : logWindows_) {  // their timers stop with them, before the frame closes
        delete log;
        log = nullptr;
    }
    // The slot is still filled during OnClose, so calls the frame makes back into the host find
    // it; it is emptied right after.
    if (CMainFrame* frame = slot_.frame) frame->OnClose();
    slot_.frame = nullptr;
    if (linkErrorDialog_) linkErrorDialog_->hide();
    if (spectrumDialog_) spectrumDialog_->hide();
    // Queued, so that the window's close event is finished before the event loop is told to end.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    return true;
}

void QtHost::EndModalWindows() {
    // Popups can be nested, a submenu over its menu, and each pass closes the topmost. The bound
    // of 16 keeps a popup that refuses to close from holding the loop forever.
    for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
    // Rejecting makes exec return as Esc would, so the callers take their cancel path. Dialogs
    // that are not modal are left alone.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
}

bool QtHost::CloseRequested() const {
    // A close that was put off counts until OnWindowClosing lets it through.
    return closePending_ || TerminationSignals::Pending();
}

Answer QtHost::MessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                          MessageIcon icon) {
    if (closePending_) return buttons == MessageButtons::Ok ? Answer::Ok : Answer::No;  // as Esc would
    ModalScope scope(*this);
    // Over the window that asked (a dialog's box at its OK, a log window's box keeps that window
    // in front).
    QWidget* active = QApplication::activeModalWidget();
    if (!active) active = QApplication::activeWindow();
    // A dialog or log window that is active becomes the parent. Otherwise it is the main window,
    // or no parent at all while that is not on the screen yet.
    QWidget* parent = active && active != window_.get() ? active
                      : window_->isVisible()            ? window_.get()
                                                        : nullptr;
    return RunMessageBox(parent, text, caption, buttons, icon);
}

void QtHost::ShowPanel(int module, bool visible) {
    if (!ValidModule(module)) return;
    PanelWindow& panel = EnsurePanel(module);
    // A panel coming into view needs a new pass, since otherwise its paint would show the last
    // drawing again. One already visible is not given an extra pass, which would advance the
    // detection.
    if (visible && !panel.isVisible()) panel.View().RequestPass();
    panel.setVisible(visible);
}

void QtHost::SetPanelTitle(int module, const std::string& title) {
    if (!ValidModule(module)) return;
    EnsurePanel(module).setWindowTitle(QString::fromStdString(title));
}

void QtHost::SetPanelToolTip(int module, const std::string& text) {
    if (!ValidModule(module)) return;
    EnsurePanel(module).setToolTip(QString::fromStdString(text));
}

void QtHost::Observe(const Observation& observation) {
    if (const auto* health = std::get_if<LinkHealthObserved>(&observation)) {
        const QString line = QString::fromStdString(HealthLine(*health));
        // Health reports that read the same leave the status bar untouched.
        if (window_->statusBar()->currentMessage() != line) window_->statusBar()->showMessage(line);
    } else if (const auto* problem = std::get_if<PublishProblemObserved>(&observation)) {
        // A publishing problem carries no resolved state, so it is shown as a standing one.
        ShowProblem(problem->text, false);
    } else if (const auto* problem = std::get_if<FileProblemObserved>(&observation)) {
        ShowProblem(problem->text, problem->resolved);
    }
}

void QtHost::SetNotifier(std::unique_ptr<DesktopNotifier> notifier) {
    // Replacing a notifier destroys the former one, and Qt drops its connections with it.
    notifier_ = std::move(notifier);
    connect(notifier_.get(), &DesktopNotifier::clicked, this, [this](const std::vector<int>& modules) {
        if (CMainFrame* frame = Frame()) frame->OnAlarmNoticeClicked(modules);
    });
    connect(notifier_.get(), &DesktopNotifier::failed, this, [this](const QString& error) {
        ShowProblem("the desktop notification failed: " + error.toStdString(), false);
    });
}

void QtHost::NotifyAlarm(const AlarmNotice& notice) {
    // Made at the first alarm unless SetNotifier has already supplied one.
    if (!notifier_) SetNotifier(std::make_unique<DesktopNotifier>());
    notifier_->Notify(notice);
}

void QtHost::BringPanelForward(int module) {
    if (!ValidModule(module)) return;
    window_->BringForward();
    PanelWindow& panel = EnsurePanel(module);
    // Activation picks the panel within the view, after the main window itself has been brought
    // forward.
    if (panel.mdiArea()) panel.mdiArea()->setActiveSubWindow(&panel);
    panel.raise();
}

void QtHost::ShowProblem(const std::string& text, bool resolved) {
    if (!fileProblem_) {
        fileProblem_ = new QLabel(window_.get());
        // A permanent widget is not hidden by showMessage, so the problem stays readable beside
        // the health line. The one label is reused: a later problem replaces the text of the
        // earlier.
        window_->statusBar()->addPermanentWidget(fileProblem_);
    }
    fileProblem_->setStyleSheet(resolved ? QString() : QStringLiteral("color: #c00000"));
    fileProblem_->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) +
                          QString::fromStdString(text));
}

void QtHost::PlacePanel(int module, const Rect& rect, bool spectrumLayout) {
    if (!ValidModule(module)) return;
    PanelWindow& panel = EnsurePanel(module);
    // The layout comes first because it sets the size limits that the geometry below is held to. A
    // spectrum panel has a fixed size, so of its rectangle only the corner is used.
    panel.SetSpectrumLayout(spectrumLayout);
    const QPoint topLeft = FromScreen(QPoint(rect.left, rect.top));
    if (spectrumLayout) {
        panel.move(topLeft);
    } else {
        // Too small a rectangle snaps to the minimum size, keeping its top-left corner.
        panel.setGeometry(QRect(topLeft, QSize(rect.right - rect.left, rect.bottom - rect.top)));
    }
}

void QtHost::SetPanelWaterfallRows(int module, int rows) {
    if (ValidModule(module)) EnsurePanel(module).SetWaterfallRows(rows);
}

// A panel is never left wholly outside the view (the stored rectangle stays as it was until
// the panel is next saved from where it now stands).
void QtHost::KeepPanelInView(PanelWindow& panel) {
    const QSize area = window_->View().viewport()->size();
    // Before the view is laid out there is no area to keep a panel within.
    if (area.isEmpty()) return;
    const QRect g = panel.geometry();
    // Right and bottom are exclusive in Rect, while QRect::right() is the last column inside: left
    // 10 and width 200 give 210 here, where right() gives 209.
    const Rect kept = KeptInView(Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()},
                                 Rect{0, 0, area.width(), area.height()});
    if (kept.left != g.left() || kept.top != g.top()) panel.move(kept.left, kept.top);
}

bool QtHost::eventFilter(QObject* watched, QEvent* event) {
    // The event is only watched and still reaches the viewport.
    if (event->type() == QEvent::Resize && watched == window_->View().viewport()) KeepPanelsInViewSoon();
    return QObject::eventFilter(watched, event);
}

// Once the panels have kept their screen places over the view's new place and extent.
void QtHost::KeepPanelsInViewSoon() {
    // A zero timer runs after the present call has returned to the event loop. With the host as
    // its context, it is dropped if the host is destroyed first.
    QTimer::singleShot(0, this, [this] {
        for (PanelWindow* panel : panels_)
            if (panel) KeepPanelInView(*panel);
    });
}

std::optional<Rect> QtHost::ViewRect() const {
    const QWidget& view = *window_->View().viewport();
    // No rectangle while the window is hidden, since its screen position then means nothing.
    if (!window_->isVisible() || view.size().isEmpty()) return std::nullopt;
    const QPoint topLeft = ToScreen(QPoint(0, 0));
    return Rect{topLeft.x(), topLeft.y(), topLeft.x() + view.width(), topLeft.y() + view.height()};
}

std::optional<Rect> QtHost::PanelWindowRect(int module) const {
    const PanelWindow* panel = Panel(module);
    // A hidden panel still reports its place; only one never made has none.
    if (!panel) return std::nullopt;
    const QRect g = panel->geometry();
    const QPoint topLeft = ToScreen(g.topLeft());
    return Rect{topLeft.x(), topLeft.y(), topLeft.x() + g.width(), topLeft.y() + g.height()};
}

void QtHost::PlaceMainWindow(const std::optional<Rect>& rect) {
    if (!rect) {
        placement_->Maximise();  // the window manager's resize brings the panels' check
        return;
    }
    // Queued before the frame is placed, but run after it, when the view has its new place.
    KeepPanelsInViewSoon();
    // Another screen, resolution or scale than the stored place was made on: the whole frame,
    // status bar included, stays on the screen it is restored to.
    const QRect wanted(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    // The centre decides which screen the window belongs to. If it lies on none, as after a
    // monitor was unplugged, the primary screen is used.
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect a = screen->availableGeometry();
        const Rect fitted =
            FittedToScreen(*rect, Rect{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()});
        placement_->PlaceFrame(
            QRect(QPoint(fitted.left, fitted.top), QPoint(fitted.right - 1, fitted.bottom - 1)));
    } else {
        placement_->PlaceFrame(wanted);
    }
}

std::optional<Rect> QtHost::MainWindowRect() const {
    const auto frame = placement_->FrameRect();
    if (!frame) return std::nullopt;  // never shown: the stored place stays
    return Rect{frame->left(), frame->top(), frame->left() + frame->width(), frame->top() + frame->height()};
}

void QtHost::RepaintView() {
    window_->View().Refresh();
}

void QtHost::StartTimers() {
    timer1_.start();
    timer2_.start();
}

void QtHost::StopTimers() {
    timer1_.stop();
    timer2_.stop();
}

void QtHost::RequestRepaint(int module) {
    if (!ValidModule(module)) return;
    // fetch_or returns the mask as it was, so only the request that finds it empty queues a call.
    // Modules 2 and 5 asking in turn make it 4, then 36, and one call serves both. Queuing also
    // keeps a worker thread away from the widgets.
    if (repaintMask_.fetch_or(Bit(module)) == 0)
        QMetaObject::invokeMethod(this, &QtHost::RepaintRequested, Qt::QueuedConnection);
}

void QtHost::RepaintRequested() {
    // Taken and emptied in one step, before the work: a request that arrives during the loop finds
    // 0 and queues a call of its own, so none is lost.
    const std::uint32_t mask = repaintMask_.exchange(0);
    for (int i = 0; i < MaxModules; ++i)
        if ((mask & Bit(i)) && panels_[i]) panels_[i]->View().RequestPass();
}

void QtHost::RequestShowPanel(int module) {
    if (!ValidModule(module)) return;
    if (showMask_.fetch_or(Bit(module)) == 0)
        QMetaObject::invokeMethod(this, &QtHost::ShowRequested, Qt::QueuedConnection);
}

void QtHost::ShowRequested() {
    // The mask is emptied even when there is no frame; bits left in it would keep later requests
    // from queuing a call.
    const std::uint32_t mask = showMask_.exchange(0);
    if (!slot_.frame) return;
    for (int i = 0; i < MaxModules; ++i)
        if (mask & Bit(i)) ShowPanel(i, true);
}

void QtHost::PlayAlarmSound() {
    // Queued, so that the sound is started from the host's thread whichever thread asks.
    QMetaObject::invokeMethod(
        this, [this] { sound_.Play(); }, Qt::QueuedConnection);
}

void QtHost::ShowLinkErrorDialog() {
    // One such dialog at a time: further errors while it exists open no second one.
    if (linkErrorDialog_) return;
    auto* dialog = new CDlgProc1(
        LoadLinkErrorForm(), [this] { return slot_.frame && LinkErrorResolved(slot_.frame->LinkState()); },
        window_->isVisible() ? window_.get() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // show() returns at once, so the frame learns the outcome here, when the dialog finishes,
    // unless the frame has gone by then.
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (slot_.frame) slot_.frame->OnLinkErrorDialogClosed(result == QDialog::Accepted);
    });
    linkErrorDialog_ = dialog;
    dialog->show();
}

void QtHost::ShowScanProgress() {
    if (closePending_) return;
    ModalScope scope(*this);
    CDlgProc dialog(window_.get());
    dialog.exec();
}

bool QtHost::IsForeground() const {
    if (foregroundAfterModal_) return true;
    // The main window, or a dialog or log window of it.
    for (const QWidget* w = QApplication::activeWindow(); w; w = w->parentWidget())
        if (w == window_.get()) return true;
    return false;
}

// A modal dialog opened over the console has just closed: until the events queued meanwhile
// are handled, the window system has not given the main window its activation back, yet the
// console is still in front.
void QtHost::KeepForegroundAfterModal() {
    foregroundAfterModal_ = true;
    QTimer::singleShot(0, this, [this] { foregroundAfterModal_ = false; });
}

bool QtHost::RunFirstRunDialog(FirstRunChoice& choice) {
    if (closePending_) return false;
    ModalScope scope(*this);
    CDlgFirst dialog(choice);
    // On cancel, choice keeps what the caller passed in.
    if (dialog.exec() != QDialog::Accepted) return false;
    choice = dialog.Choice();
    return true;
}

void QtHost::ShowAboutDialog() {
    if (closePending_) return;
    ModalScope scope(*this);
    CAboutDlg dialog(LoadAboutForm(), window_.get());
    dialog.exec();
}

// Over the dialog that opened it, else over the main window once it is up.
QWidget* QtHost::DialogParent() const {
    // The excluded ranges opened from the settings dialog thus lie over that dialog, not behind
    // it.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return window_->isVisible() ? window_.get() : nullptr;
}

// A form's dialog, modal: not shown while a close is pending (false, as Esc would); on OK the
// form is what the controls held.
template <class Dialog, class Form, class... Args>
bool QtHost::RunFormDialog(Form& form, Args&&... args) {
    if (closePending_) return false;
    ModalScope scope(*this);
    // The dialog's constructor takes the form first, then the further arguments in the order
    // given. The form is written back on OK alone, so a cancelled dialog leaves it unchanged.
    Dialog dialog(form, std::forward<Args>(args)...);
    if (dialog.exec() != QDialog::Accepted) return false;
    form = dialog.Form();
    return true;
}

bool QtHost::RunSettingsDialog(SettingsForm& form, const FormOK<SettingsForm>& onOK) {
    const auto openRanges = [this] {
        if (slot_.frame) slot_.frame->OpenExcludedRanges();
    };
    // DialogParent() is evaluated before the new dialog exists, so it names the window that was
    // modal until now.
    return RunFormDialog<CDlgSet>(form, openRanges, onOK, DialogParent());
}

bool QtHost::RunExcludedRangesDialog(ExcludedRangesForm& form, const FormOK<ExcludedRangesForm>& onOK) {
    return RunFormDialog<CDlgSettingsReject>(form, onOK, DialogParent());
}

bool QtHost::RunServiceMenuDialog(ServiceMenuForm& form) {
    const auto requestCorrection = [this] {
        if (slot_.frame) slot_.frame->RequestCorrectionTable();
    };
    return RunFormDialog<CDlgService>(form, requestCorrection, DialogParent());
}

bool QtHost::RunAdditionalSettingsDialog(AdditionalSettingsForm& form) {
    return RunFormDialog<CDlgSevice1>(form, DialogParent());
}

bool QtHost::RunNameDialog(NameForm& form) {
    return RunFormDialog<CDlgName>(form, window_.get());
}

bool QtHost::RunDisplayOptionsDialog(DisplayOptionsForm& form) {
    return RunFormDialog<CDlgStandart>(form, window_.get());
}

void QtHost::ShowSpectrumDialog() {
    // Made once and then reused, hidden between uses. It runs no loop of its own, so it needs no
    // ModalScope and a close need not wait for it.
    if (!spectrumDialog_)
        spectrumDialog_ = new CDlgSpectrum(
            [this] { return slot_.frame ? slot_.frame->SpectrumDialog() : nullptr; }, window_.get());
    spectrumDialog_->show();
    spectrumDialog_->raise();
    spectrumDialog_->activateWindow();
}

CDlgSpectrum* QtHost::SpectrumDialog() const {
    return spectrumDialog_.data();
}

void QtHost::HideSpectrumDialog() {
    if (spectrumDialog_) spectrumDialog_->hide();
}

int QtHost::TrackPanelMenu(int module, int x, int y, const PanelPopup& popup) {
    PanelWindow* panel = Panel(module);
    // 0 stands for no choice: no such panel, a close pending, or a menu left without choosing.
    if (!panel || closePending_) return 0;
    ModalScope scope(*this);  // the menu runs a loop of its own until it is chosen from or closed
    QMenu menu(&panel->View());
    FillPanelMenu(menu, popup);
    // x and y count from the corner of the panel's client area. The chosen action belongs to the
    // menu, so its number is read before the menu goes.
    const QAction* chosen = menu.exec(panel->View().mapToGlobal(QPoint(x, y)));
    return chosen ? chosen->data().toInt() : 0;
}

std::optional<std::string> QtHost::ChooseSettingsFile(bool save, const std::string& folder) {
    if (closePending_) return std::nullopt;
    ModalScope scope(*this);
    const auto dialog = NewSettingsFileDialog(window_.get(), save, QFile::decodeName(folder.c_str()));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
    // File names cross between Qt's strings and the system's bytes by encodeName and decodeName,
    // in both directions, so that names outside ASCII survive.
    return QFile::encodeName(dialog->selectedFiles().front()).toStdString();
}

void QtHost::ShowLogWindow(int window) {
    if (!slot_.frame || window < 0 || window > 1) return;
    CDlgPrt*& dialog = logWindows_[window];
    const bool first = dialog == nullptr;
    if (first) dialog = new CDlgPrt(slot_.frame->LogWindowAt(window), window_.get());
    // Set at every opening, since the title may have changed while the window was hidden.
    dialog->setWindowTitle(QString::fromStdString(slot_.frame->LogWindowAt(window).Title()));
    dialog->show();
    // The second log window is shifted 30 pixels at its first showing, so that it does not hide
    // the first exactly; later showings leave it where it stands.
    if (first && window == 1) dialog->move(dialog->pos() + QPoint(30, 0));
    dialog->raise();
    dialog->activateWindow();
}

void QtHost::RunDateWarningDialog(std::int32_t& noDateWarning) {
    if (closePending_) return;
    ModalScope scope(*this);
    CDlgFirst1 dialog(noDateWarning, QApplication::activeWindow());
    dialog.exec();
}

std::optional<std::string> QtHost::ChooseExportFile(int, ExportKind kind, const std::string& folder) {
    if (closePending_) return std::nullopt;
    ModalScope scope(*this);
    const bool csv = kind == ExportKind::TraceCsv;
    QFileDialog dialog(QApplication::activeWindow(), QString(), QFile::decodeName(folder.c_str()),
                       csv ? QStringLiteral("CSV files (*.csv)") : QStringLiteral("PNG files (*.png)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the user types a name without an extension: "trace" becomes "trace.csv".
    dialog.setDefaultSuffix(csv ? QStringLiteral("csv") : QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

bool QtHost::SavePanelPicture(int module, const std::string& path, std::string* error) {
    PanelWindow* panel = ValidModule(module) ? panels_[module] : nullptr;
    const QImage picture = panel ? panel->View().LastPass() : QImage();
    // Also the way out for a bad module number or a panel never made. The error text is optional.
    if (picture.isNull()) {
        if (error) *error = "the panel has shown nothing yet";
        return false;
    }
    // The picture is encoded in memory first, so the file is replaced in one call with the whole
    // contents. The size is passed along because PNG data holds zero bytes.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // Written as the console writes its own files: never through a link planted at the name.
    return ReplaceFileContents(path, std::string_view(png.constData(), std::size_t(png.size())), error);
}

std::optional<std::string> QtHost::ChooseReportFile() {
    if (closePending_) return std::nullopt;
    ModalScope scope(*this);
    // The overwrite question is the console's own, asked once.
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), QString(),
                                                      QStringLiteral("HTML files (*.html)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

bool QtHost::AddTrayIcon() {
    return tray_->AddTrayIcon(TrayAdapting);
}

void QtHost::SetTrayIcon(int icon) {
    tray_->SetTrayIcon(icon);
}

void QtHost::RemoveTrayIcon() {
    tray_->RemoveTrayIcon();
}

void QtHost::RequestClose() {
    // Queued, so it can be asked for from inside a frame call: the close begins after that call
    // has returned, and goes through OnWindowClosing like one by the user.
    QMetaObject::invokeMethod(window_.get(), &QWidget::close, Qt::QueuedConnection);
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_QtHost.cpp"
