#include "ui/Console.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/CMainFrame.h"

namespace kestal {

namespace {
int PrimaryScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 768;
}
}  // namespace

Console::Console() {
    // SIGINT and SIGTERM end the run as the close box does: settings saved, log flushed.
    QObject::connect(&signals_, &TerminationSignals::terminationRequested, &host_.Window(), &QWidget::close);
    frame_ = std::make_unique<CMainFrame>(host_, PrimaryScreenHeight());
    host_.SetFrame(frame_.get());
}

Console::~Console() {
    // A frame that never closed (start-up failed, or the loop ended another way) still stops
    // its worker and saves before it goes.
    host_.SetCreating(false);
    if (host_.Frame()) host_.Window().close();
    host_.SetFrame(nullptr);
}

void Console::SetPublishing(const PublishingChoice& choice) {
    frame_->SetPublishing(choice);
}

bool Console::Start(const std::string& workingDir) {
    const int created = frame_->OnCreate(workingDir);
    host_.SetCreating(false);
    if (created != 0) return false;
    if (host_.CloseRequested()) {
        host_.Window().close();
        return true;
    }
    // The start-up shows the window in its normal size, even when the panels' placement asked
    // for it maximised.
    host_.Window().showNormal();
    return true;
}

}  // namespace kestal
