// One console per user: the first start listens on a per-user local socket; a later start asks
// it to come forward and reports that it must exit.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kestal {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // The per-user socket name of the console.
    static QString DefaultName();

    explicit SingleInstance(QString name = DefaultName(), QObject* parent = nullptr);

    // True: this is the first instance and now listens. False: another one runs and was asked
    // to come forward.
    bool BecomePrimary();

  Q_SIGNALS:
    void raiseRequested();

  private:
    void Accept();

    QString name_;
    QLocalServer server_;
};

}  // namespace kestal
