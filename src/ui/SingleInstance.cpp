#include "ui/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestal {

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr QByteArrayView RaiseRequest = "raise\n";
constexpr const char* SocketName = "kestal-console";

// A real folder (not a link) of this user that nobody else may enter or write.
bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// Makes path 0700, or takes it when it already is ours; false when someone else holds it.
bool MakePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return IsPrivateFolder(path);
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value == '/' ? value : "";
}

// Something at path that is not a socket of this user: it is not a console of ours.
bool IsForeign(const QString& path) {
    struct stat st {};
    const std::string p = path.toStdString();
    if (::lstat(p.c_str(), &st) != 0) return false;
    return !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid();
}

}  // namespace

QString SingleInstance::PrivateFolder() {
    if (const std::string runtime = Env("XDG_RUNTIME_DIR"); !runtime.empty() && IsPrivateFolder(runtime))
        return QString::fromStdString(runtime);
    std::string temp = Env("TMPDIR");
    if (temp.empty()) temp = "/tmp";
    if (const std::string own = temp + "/kestal-" + std::to_string(::geteuid()); MakePrivateFolder(own))
        return QString::fromStdString(own);
    if (const std::string home = Env("HOME"); !home.empty() && MakePrivateFolder(home + "/.kestal"))
        return QString::fromStdString(home + "/.kestal");
    return {};
}

QString SingleInstance::DefaultName() {
    const QString folder = PrivateFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(SocketName);
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
}

bool SingleInstance::BecomePrimary() {
    if (name_.isEmpty()) {
        std::fprintf(stderr,
                     "kestal: no private folder for the single-instance socket; running without it\n");
        return true;
    }
    if (name_.startsWith(QLatin1Char('/')) && IsForeign(name_)) {
        QLocalServer::removeServer(name_);  // our folder: whatever else is at the name goes
    } else {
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
    }
    if (!server_.listen(name_))
        std::fprintf(stderr, "kestal: cannot listen on %s: %s; running without it\n", qPrintable(name_),
                     qPrintable(server_.errorString()));
    return true;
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
