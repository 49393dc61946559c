// SIGINT and SIGTERM, turned into a Qt signal on the window thread (self-pipe), so that they
// close the console the way its close box does. The handlers are installed at the start of the
// process: a signal that comes while the window thread is busy (a long start-up) is noted, and
// the busy work can ask for it.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace kestal {

class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers once per process; later calls do nothing.
    static void Install();
    // A signal came that has not yet reached the window thread as terminationRequested.
    static bool Pending();

    // Installs the handlers if need be and delivers the signals, those that came before too.
    explicit TerminationSignals(QObject* parent = nullptr);
    // The handlers go back to the default action.
    ~TerminationSignals() override;

  Q_SIGNALS:
    void terminationRequested(int signalNumber);

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kestal
