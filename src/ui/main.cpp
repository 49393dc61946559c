// kestal: the operator console. "--headless" runs the same console without a window.
#include <QApplication>
#include <filesystem>

#include "app/CommandLine.h"
#include "app/Headless.h"
#include "ui/Console.h"
#include "ui/SingleInstance.h"

int main(int argc, char** argv) {
    const kestal::CommandLine commandLine = kestal::ParseCommandLine(argc, argv);
    if (const auto status = kestal::AnswerCommandLine(commandLine, argv[0])) return *status;
    kestal::ApplyLinkChoice(commandLine);
    // Before any Qt object: the headless console needs no display.
    if (commandLine.headless) return kestal::RunHeadless(commandLine);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestal"));
    QApplication::setQuitOnLastWindowClosed(false);  // the frame's close ends the loop

    kestal::SingleInstance instance;
    if (!instance.BecomePrimary()) return 0;  // the running console was asked to come forward

    kestal::Console console;
    QObject::connect(&instance, &kestal::SingleInstance::raiseRequested, &console.Host().Window(),
                     &kestal::MainWindow::BringForward);
    std::error_code error;
    const std::filesystem::path workingDir = std::filesystem::current_path(error);
    if (!console.Start(workingDir.string())) return 1;
    return QApplication::exec();
}
