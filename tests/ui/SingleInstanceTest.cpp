// One console per user: a second start finds the first and asks it to come forward; another
// user's socket or folder is never trusted.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "ui/SingleInstance.h"

using namespace kestal;

namespace {

// Needs only to differ from the user running the test. chown takes a bare number, so no account
// with this id has to exist.
constexpr uid_t OtherUid = 54321;

// The process id keeps two test runs at the same time apart. Within one process the name stays the
// same, which lets the second and third start meet the first.
QString TestName() {
    return QStringLiteral("kestal-test-%1").arg(QCoreApplication::applicationPid());
}

// A listening socket at path, as another user would leave it: it accepts whatever connects.
struct Squatter {
    int fd = -1;
    explicit Squatter(const std::string& path) {
        // Non-blocking, so that accept() in WasReached returns -1 at once when nobody has
        // connected; a blocking socket would hang the test there.
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ::unlink(path.c_str());
        // bind() creates the socket file, so chown and chmod can only follow it. If any step
        // fails, as chown does without root, fd becomes -1 and the test can check for that.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
            ::chown(path.c_str(), OtherUid, OtherUid) != 0 || ::chmod(path.c_str(), 0777) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // Closes the descriptor only. The socket file stays behind until cleanup() removes the whole
    // base folder.
    ~Squatter() {
        if (fd >= 0) ::close(fd);
    }
    // Whether anybody connected to it.
    bool WasReached() const {
        // The kernel completes a connect while it waits in the listen queue, so one made earlier
        // still shows here. Each call takes one connection off that queue.
        const int client = ::accept(fd, nullptr, nullptr);
        if (client >= 0) ::close(client);
        return client >= 0;
    }
};

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    std::filesystem::path base_;
    // Runs parallel to Saved. An empty optional means the variable was not set, so cleanup()
    // unsets it instead of leaving it as an empty string.
    std::optional<std::string> saved_[3];
    static constexpr const char* Saved[3] = {"TMPDIR", "XDG_RUNTIME_DIR", "HOME"};

  private Q_SLOTS:
    void initTestCase() {
        // temp_directory_path() reads TMPDIR, so the base folder is worked out once here, before
        // init() points TMPDIR inside it.
        base_ = std::filesystem::temp_directory_path() /
                ("kestal-instance-" + std::to_string(QCoreApplication::applicationPid()));
        for (int i = 0; i < 3; ++i)
            if (const char* v = std::getenv(Saved[i])) saved_[i] = v;
    }
    // Runs before each test. With XDG_RUNTIME_DIR unset and TMPDIR in the base folder,
    // DefaultName() cannot reach the sockets of a console really in use.
    void init() {
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_ / "tmp");
        ::chmod(base_.c_str(), 0755);
        ::chmod((base_ / "tmp").c_str(), 01777);
        ::setenv("TMPDIR", (base_ / "tmp").c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    // Qt calls this after a failed test too, so the changed environment does not leak into the
    // next one.
    void cleanup() {
        for (int i = 0; i < 3; ++i)
            saved_[i] ? ::setenv(Saved[i], saved_[i]->c_str(), 1) : ::unsetenv(Saved[i]);
        std::filesystem::remove_all(base_);
    }

    void secondStartAsksTheFirstToComeForward() {
        SingleInstance first(TestName());
        QVERIFY(first.BecomePrimary());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);

        SingleInstance second(TestName());
        QVERIFY(!second.BecomePrimary());
        // All instances live in one thread, so the first can handle events only while this macro
        // runs the event loop. The count adds up over the starts: 1 after the second, 2 after the
        // third.
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 5000);

        SingleInstance third(TestName());
        QVERIFY(!third.BecomePrimary());
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 2, 5000);
    }

    void aStartAfterTheFirstEndedBecomesPrimary() {
        {
            // The inner block destroys the first instance before the next one starts; without it
            // the name would still be held.
            SingleInstance first(SingleInstance::DefaultName());
            QVERIFY(first.BecomePrimary());
        }
        SingleInstance next(SingleInstance::DefaultName());
        QVERIFY(next.BecomePrimary());
        SingleInstance second(SingleInstance::DefaultName());
        QVERIFY(!second.BecomePrimary());
    }

    void theSocketIsInTheRuntimeFolderOrAPrivateFolderOfOurOwn() {
        const std::string runtime = (base_ / "run").string();
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        QCOMPARE(SingleInstance::DefaultName(), QString::fromStdString(runtime + "/kestal-console"));

        ::chmod(runtime.c_str(), 0777);  // open to others: not used
        const std::string own = (base_ / "tmp").string() + "/kestal-" + std::to_string(::geteuid());
        QCOMPARE(SingleInstance::DefaultName(), QString::fromStdString(own + "/kestal-console"));
        // DefaultName() has made the folder by now, as lstat() finds it. lstat() does not follow a
        // link, so a link put at that name would fail the mode check.
        struct stat st {};
        QCOMPARE(::lstat(own.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(st.st_uid, ::geteuid());
    }

    // Another user made our folder's name first and listens in it: the console neither talks
    // to it nor gives up; nor does it trust a socket of another user inside a folder of ours.
    void aSquatterOfAnotherUserIsNeverTrusted() {
        // Giving files to another user needs root; the other tests run without it.
        if (::geteuid() != 0) QSKIP("needs root to make files of another user");
        const std::string squatted = (base_ / "tmp").string() + "/kestal-" + std::to_string(::geteuid());
        std::filesystem::create_directories(squatted);
        ::chmod(squatted.c_str(), 0777);
        QCOMPARE(::chown(squatted.c_str(), OtherUid, OtherUid), 0);
        const std::string runtime = (base_ / "run").string();
        std::filesystem::create_directories(runtime);
        QCOMPARE(::chown(runtime.c_str(), OtherUid, OtherUid), 0);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // someone else's runtime folder
        ::setenv("HOME", (base_ / "home").c_str(), 1);
        std::filesystem::create_directories(base_ / "home");

        Squatter inTemp(squatted + "/kestal-console");
        Squatter inRuntime(runtime + "/kestal-console");
        QVERIFY(inTemp.fd >= 0 && inRuntime.fd >= 0);
        const QString name = SingleInstance::DefaultName();
        QCOMPARE(name, QString::fromStdString((base_ / "home/.kestal/kestal-console").string()));

        // A Squatter makes no folders, so this bind works only because DefaultName() has already
        // created .kestal under HOME.
        Squatter inOurs(name.toStdString());
        QVERIFY(inOurs.fd >= 0);
        SingleInstance console(name);
        QVERIFY(console.BecomePrimary());
        // Checked after both DefaultName() and BecomePrimary(), so a connection made by either
        // would be waiting in a queue.
        QVERIFY(!inTemp.WasReached());
        QVERIFY(!inRuntime.WasReached());
        QVERIFY(!inOurs.WasReached());

        SingleInstance second(SingleInstance::DefaultName());  // and the console is found there
        QVERIFY(!second.BecomePrimary());
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
