// kestal: the operator console. "--headless" runs the same console without a window.
#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "app/CMainFrame.h"
#include "app/CommandLine.h"
#include "app/DataDirectory.h"
#include "app/Headless.h"
#include "app/Publishing.h"
#include "cli/ProgramText.h"
#include "text/TerminalText.h"
#include "ui/AppIcon.h"
#include "ui/Console.h"
#include "ui/SingleInstance.h"
#include "ui/TerminationSignals.h"

int main(int argc, char** argv) {
    const kestal::CommandLine commandLine = kestal::ParseCommandLine(argc, argv);
    if (const auto status = kestal::AnswerCommandLine(commandLine, argv[0])) return *status;
    kestal::ApplyLinkChoice(commandLine);
    // Before any Qt object: the headless console needs no display.
    if (commandLine.headless) return kestal::RunHeadless(commandLine);
    // From here on SIGINT and SIGTERM close the console in order, however early they come.
    kestal::TerminationSignals::Install();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestal"));
    QApplication::setQuitOnLastWindowClosed(false);  // the frame's close ends the loop
    QApplication::setWindowIcon(kestal::AppIcon());
    QApplication::setDesktopFileName(QStringLiteral("kestal"));  // the desktop's entry and icon

    // Before the frame takes the data folder's lock: a second start of the user's console
    // brings the first forward rather than finding its folder locked.
    kestal::SingleInstance instance;
    if (!instance.BecomePrimary()) {
        std::cout << "kestal: the console is already running; its window was brought forward\n";
        return 0;
    }

    kestal::Console console;
    QObject::connect(&instance, &kestal::SingleInstance::raiseRequested, &console.Host().Window(),
                     &kestal::MainWindow::BringForward);
    const kestal::DataDirectory data = kestal::PrepareDataDirectory(commandLine.dir);
    if (!data.error.empty()) {
        std::cerr << kestal::cli::ProgramName(argv[0], "kestal") << ": " << kestal::TerminalText(data.error)
                  << "\n";
        return 1;
    }
    console.SetPublishing(
        kestal::ChoosePublishing(commandLine, [](const char* name) { return std::getenv(name); }));
    if (commandLine.notify) console.Frame().TurnOnNotifications();
    if (!console.Start(data.path)) return 1;
    if (console.Closed()) return 0;  // ended during the start-up, in order
    return QApplication::exec();
}
