// One console per user: the first start listens on a per-user local socket; a later start asks
// it to come forward and reports that it must exit. The socket lives in a folder only the user
// can write, so that another user can neither answer in the console's place nor block its name.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kestal {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // The folder for the socket: $XDG_RUNTIME_DIR when it is the user's own and closed to
    // others, else "kestal-UID" in the temporary folder, else ".kestal" in the home folder,
    // each made 0700 and checked for its owner. Empty when none can be trusted.
    static QString PrivateFolder();
    // The full path of the console's socket; empty when there is no private folder.
    static QString DefaultName();

    // name: a full path (or a bare name in Qt's temporary folder); empty runs without a socket.
    explicit SingleInstance(QString name = DefaultName(), QObject* parent = nullptr);

    // True: this is the first instance and now listens (or there is no private folder, and
    // it runs alone). False: another one runs and was asked to come forward.
    bool BecomePrimary();

  Q_SIGNALS:
    void raiseRequested();

  private:
    void Accept();

    QString name_;
    QLocalServer server_;
};

}  // namespace kestal
