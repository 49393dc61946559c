// SIGINT and SIGTERM, turned into a Qt signal on the window thread (self-pipe), so that they
// close the console the way its close box does.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace kestal {

class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

  Q_SIGNALS:
    void terminationRequested(int signalNumber);

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kestal
