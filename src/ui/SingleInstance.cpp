#include "ui/SingleInstance.h"

#include <unistd.h>

#include <QLocalSocket>

namespace kestal {

namespace {
constexpr int ConnectTimeoutMs = 1000;
constexpr QByteArrayView RaiseRequest = "raise\n";
}  // namespace

QString SingleInstance::DefaultName() {
    return QStringLiteral("kestal-console-%1").arg(::getuid());
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
}

bool SingleInstance::BecomePrimary() {
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(ConnectTimeoutMs)) {
        probe.write(RaiseRequest.data(), RaiseRequest.size());
        probe.waitForBytesWritten(ConnectTimeoutMs);
        probe.disconnectFromServer();
        return false;
    }
    // Nobody answers: a socket file left by a console that died is in the way.
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

void SingleInstance::Accept() {
    while (QLocalSocket* client = server_.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            if (client->readAll().contains('r')) Q_EMIT raiseRequested();
        });
    }
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_SingleInstance.cpp"
