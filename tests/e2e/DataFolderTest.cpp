// The headless console and the files of its data folder: one console per folder, files that are
// not its own (links another user planted, a settings file it may not read), the modes of the
// files it makes, and a save on a full filesystem.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleProcess.h"
#include "QuickSettings.h"
#include "log/EventRecord.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"

namespace kestal::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t Nobody = 65534;

std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct stat Stat(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

struct DataFolder : ::testing::Test {
    fs::path root;  // the test's own; the data folder and what else it needs are inside
    fs::path dir;

    void SetUp() override {
        root =
            fs::temp_directory_path() /
            ("kestal-folder-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::permissions(root, fs::perms(0755));
        dir = root / "data";
    }
    void TearDown() override { fs::remove_all(root); }

    std::string Scenario(const std::string& timeline) {
        const std::string path = (root / "station.txt").string();
        std::ofstream(path) << "modules 2\ncycle-ms 50\nadapt-s 1\n" << timeline;
        return path;
    }
    // Settings that reach Detecting within a second, without the first-run question or a scan.
    void WriteConfig(const std::function<void(SettingsBlock&)>& edit = {}) {
        SettingsBlock s = QuickSettings();
        if (edit) edit(s);
        ASSERT_TRUE(WriteSettingsFile((dir / "current.cfg").string(), s));
    }
    // The headless console with --dir, started from the test's folder; prefix runs it through
    // another program (setpriv, as another user).
    std::unique_ptr<ConsoleProcess> Start(const std::string& timeline, std::vector<std::string> args = {},
                                          std::vector<std::string> prefix = {}) {
        args.insert(args.begin(),
                    {"--headless", "--link", "sim:" + Scenario(timeline), "--dir", dir.string()});
        if (prefix.empty()) return std::make_unique<ConsoleProcess>(KESTAL_BIN, args, root.string());
        prefix.push_back(KESTAL_BIN);
        prefix.insert(prefix.end(), args.begin(), args.end());
        const std::string program = prefix.front();
        prefix.erase(prefix.begin());
        return std::make_unique<ConsoleProcess>(program, prefix, root.string());
    }
    // The standard error once the process has ended and its last bytes were taken.
    static std::string FinalErrors(ConsoleProcess& console, const std::string& expected) {
        for (int i = 0; i < 100 && console.ErrorOutput().find(expected) == std::string::npos; ++i)
            std::this_thread::sleep_for(20ms);
        return console.ErrorOutput();
    }
    static void Stop(ConsoleProcess& console) {
        console.Signal(SIGTERM);
        EXPECT_EQ(console.Wait(30s), 0) << console.ErrorOutput();
    }
};

TEST_F(DataFolder, ASecondConsoleEndsAtOnceChangingNothingAndAKilledOneLeavesNoLock) {
    WriteConfig();
    EventRecord open{};  // closed by the first console's start, never by a second one's
    open.module = 3;
    open.startTime = std::time(nullptr) - 100;
    std::ofstream((dir / "protocol.dat").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(&open), sizeof open);
    auto first = Start("");
    ASSERT_NE(first->WaitForLine("link: polling", 60s), "") << first->ErrorOutput();
    std::ofstream((dir / ".current.cfg.kestal-save-Ab12Cd").string()) << "the first one's save";
    const std::string config = Content(dir / "current.cfg"), log = Content(dir / "protocol.dat");

    auto second = Start("");
    EXPECT_EQ(second->Wait(10s), 1);
    const std::string expected = "The data folder " + dir.string() +
                                 " is in use by another console (process " + std::to_string(first->Pid()) +
                                 "): this one ends.";
    EXPECT_NE(FinalErrors(*second, expected).find(expected), std::string::npos) << second->ErrorOutput();
    EXPECT_TRUE(second->Lines().empty());  // not even the first-run or mode lines
    EXPECT_EQ(Content(dir / "current.cfg"), config);
    EXPECT_EQ(Content(dir / "protocol.dat"), log);
    EXPECT_TRUE(fs::exists(dir / ".current.cfg.kestal-save-Ab12Cd"));

    // kestal-log takes no lock: it reads the live log.
    ConsoleProcess reader(KESTAL_LOG_BIN, {(dir / "protocol.dat").string()}, root.string());
    EXPECT_EQ(reader.Wait(10s), 0) << reader.ErrorOutput();
    EXPECT_FALSE(reader.Lines().empty());

    first->Signal(SIGKILL);
    EXPECT_EQ(first->Wait(10s), -1);
    auto third = Start("");
    ASSERT_NE(third->WaitForLine("link: polling", 60s), "") << third->ErrorOutput();
    Stop(*third);
}

TEST_F(DataFolder, NewFilesAreTheOwnersAloneAndOldOnesKeepTheirMode) {
    {
        auto first = Start("", {"--modules", "2"});
        ASSERT_NE(first->WaitForLine("link: polling", 60s), "") << first->ErrorOutput();
        Stop(*first);
    }
    EXPECT_EQ(Stat(dir / "current.cfg").st_mode & 07777, 0600u);

    ASSERT_EQ(::chmod((dir / "current.cfg").c_str(), 0640), 0);
    WriteConfig();
    auto second = Start("at 6 dc 0 +60\n");
    ASSERT_NE(second->WaitForLine("event opened", 60s), "") << second->ErrorOutput();
    Stop(*second);
    EXPECT_EQ(Stat(dir / "protocol.dat").st_mode & 07777, 0600u);
    EXPECT_GE(fs::file_size(dir / "protocol.dat"), EventRecordSize);
    EXPECT_EQ(Stat(dir / "current.cfg").st_mode & 07777, 0640u);
}

// As root in a folder another user may write: that user's links to root's own settings-sized
// file and to their own 0666 log would have had the settings block and the closes written
// through them.
TEST_F(DataFolder, LinksAnotherUserPlantedAreNotWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant links of another user";
    fs::create_directories(root / "roots");
    fs::create_directories(root / "theirs");
    const fs::path secret = root / "roots" / "secret", records = root / "theirs" / "records";
    std::ofstream(secret.string()) << std::string(SettingsFileSize, 's');
    ::chmod(secret.c_str(), 0600);
    EventRecord open{};  // a start marks an open record closed: a write through the link
    open.startTime = std::time(nullptr) - 100;
    std::ofstream(records.string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(&open), sizeof open);
    ::chmod(records.c_str(), 0666);
    ASSERT_EQ(::chown(records.c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(::chown((root / "theirs").c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(::chown(dir.c_str(), Nobody, Nobody), 0);
    fs::create_symlink(secret, dir / "current.cfg");
    fs::create_symlink(records, dir / "protocol.dat");
    ASSERT_EQ(::lchown((dir / "current.cfg").c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(::lchown((dir / "protocol.dat").c_str(), Nobody, Nobody), 0);
    const std::string secretBytes = Content(secret), recordBytes = Content(records);

    auto console = Start("", {"--modules", "2"});
    ASSERT_NE(console->WaitForLine("link: polling", 60s), "") << console->ErrorOutput();
    Stop(*console);
    const std::string errors = console->ErrorOutput();
    for (const auto& [link, target] :
         {std::pair{dir / "current.cfg", secret}, {dir / "protocol.dat", records}}) {
        SCOPED_TRACE(link.string());
        EXPECT_NE(errors.find(link.string() + " is a symbolic link of another user to " + target.string()),
                  std::string::npos)
            << errors;
        EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(Content(secret), secretBytes);
    EXPECT_EQ(Content(records), recordBytes);
}

// Another user's 0600 file (or one of mode 000): neither used nor replaced by a file of ours.
TEST_F(DataFolder, ASettingsFileTheConsoleCannotReadIsNeitherUsedNorReplaced) {
    WriteConfig([](SettingsBlock& s) { s.moduleCount = 6; });
    const fs::path config = dir / "current.cfg";
    std::vector<std::string> asAnotherUser;
    if (::geteuid() == 0) {
        // The console runs as nobody in a folder of nobody's: it could rename a file over root's.
        ASSERT_EQ(::chown(dir.c_str(), Nobody, Nobody), 0);
        asAnotherUser = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        if (!fs::exists(asAnotherUser[0])) GTEST_SKIP() << "needs setpriv to run as another user";
    } else {
        ASSERT_EQ(::chmod(config.c_str(), 0), 0);
    }
    const struct stat before = Stat(config);
    const std::string bytes = Content(config);

    auto console = Start("", {"--modules", "2"}, asAnotherUser);
    ASSERT_NE(console->WaitForLine("link: polling", 60s), "") << console->ErrorOutput();
    Stop(*console);
    EXPECT_NE(
        console->ErrorOutput().find(config.string() + " cannot be read (Permission denied): the factory "
                                                      "settings are used and not saved."),
        std::string::npos)
        << console->ErrorOutput();
    const struct stat after = Stat(config);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (::geteuid() != 0) ::chmod(config.c_str(), 0600);
    EXPECT_EQ(Content(config), bytes);
}

// The disk has no room for a second copy of the settings: they go over the old file in place.
TEST_F(DataFolder, OnAFullFilesystemTheSettingsAreSavedInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small filesystem";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{dir};
    WriteConfig();
    {
        std::ofstream filler((dir / "filler").string(), std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    // Full indeed: a new file of the block's size does not fit.
    {
        const int probe = ::open((dir / "probe").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(probe, 0);
        const std::string image(SettingsFileSize, 'p');
        EXPECT_LT(::write(probe, image.data(), image.size()), static_cast<ssize_t>(image.size()));
        ::close(probe);
        fs::remove(dir / "probe");
    }

    auto console = Start("", {"--modules", "5"});
    ASSERT_NE(console->WaitForLine("mode: ", 60s), "") << console->ErrorOutput();
    Stop(*console);
    EXPECT_EQ(console->ErrorOutput().find("settings not saved"), std::string::npos) << console->ErrorOutput();
    SettingsBlock saved{};
    ASSERT_TRUE(ReadSettingsFile((dir / "current.cfg").string(), saved));
    EXPECT_EQ(saved.moduleCount, 5);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".current.cfg.")) << entry.path();
}

}  // namespace
}  // namespace kestal::e2e
