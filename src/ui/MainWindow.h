// The main window: title, main menu from the command table, and the main view with the panels.
#pragma once

#include <QMainWindow>
#include <functional>

#include "ui/CommandMenu.h"
#include "ui/FrameSlot.h"
#include "ui/ViewArea.h"

namespace kestal {

inline constexpr const char* WindowTitle =
    "RM 417 Ver.2.5 - Software for the RM 417 Multi-Zonal Remote Radiomonitoring System";

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // onClose runs when the window is asked to close by any way (close box, Exit, a signal);
    // it answers false when the close must wait (the window then stays), true once it is done.
    MainWindow(FrameSlot& slot, const CommandHandlers& commands, std::function<bool()> onClose);

    ViewArea& View() { return *view_; }
    // The menu of the main menu bar with that title, or null.
    QMenu* MenuTitled(const QString& title) const;
    // A second start asked for the console: restored if minimised, raised and activated.
    void BringForward();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    ViewArea* view_;
    std::function<bool()> onClose_;
    bool closed_ = false;
};

}  // namespace kestal
