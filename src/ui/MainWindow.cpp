/*
 * Builds the menu bar from the command table and makes the view the central widget. Closing is put
 * to onClose_, which can hold the window open.
 */
#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QMenuBar>

#include "ui/MenuKeys.h"

namespace kestal {

MainWindow::MainWindow(FrameSlot& slot, const CommandHandlers& commands, std::function<bool()> onClose)
    : view_(new ViewArea(slot)), onClose_(std::move(onClose)) {
    setWindowTitle(QString::fromLatin1(WindowTitle));
    for (const Menu& menu : MainMenu) {
        QMenu* qmenu = menuBar()->addMenu(QString::fromUtf8(menu.title.data(), qsizetype(menu.title.size())));
        FillCommandMenu(*qmenu, menu.items, commands);
    }
    // Must follow the loop: it walks only the menus already in the bar.
    AddMenuKeys(*menuBar(), *this);
    setCentralWidget(view_);
}

QMenu* MainWindow::MenuTitled(const QString& title) const {
    // Titles carry their '&' by now, so "&View" has to be compared as "View".
    for (QAction* action : menuBar()->actions())
        if (action->menu() && VisibleMenuText(action->text()) == title) return action->menu();
    return nullptr;
}

void MainWindow::BringForward() {
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // After one accepted close, a repeated one passes without running onClose_ again.
    if (!closed_ && onClose_ && !onClose_()) {
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_MainWindow.cpp"
