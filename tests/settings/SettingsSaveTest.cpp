// Saving current.cfg where the plain rename cannot do: a huge old file, a symbolic link, a
// folder the operator may not write, a FIFO at the name, and what a killed save left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;
constexpr uid_t OtherUid = 54321;

struct SettingsSave : ::testing::Test {
    fs::path dir;
    SettingsBlock stored{};

    void SetUp() override {
        dir = fs::temp_directory_path() / ("kestal-save-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms(0755));
        FactorySettings(stored, 768, {});
        stored.moduleCount = 9;
        stored.modeFlags = ModeDetecting;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string File(const std::string& name) const { return (dir / name).string(); }
    bool HoldsStored(const std::string& path) {
        SettingsBlock s{};
        return ReadSettingsFile(path, s) && std::memcmp(&s, &stored, sizeof s) == 0;
    }
    std::set<std::string> Names(const fs::path& folder) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(SettingsSave, AHugeOldFileKeepsItsTailWithoutBeingRead) {
    const std::string path = File("current.cfg");
    constexpr off_t Huge = off_t{1} << 40;  // sparse: a terabyte no memory could hold
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, Huge), 0);
        ASSERT_EQ(::pwrite(fd, "end", 3, Huge - 3), 3);
        ::close(fd);
    }
    std::string error;
    ASSERT_TRUE(WriteSettingsFile(path, stored, {}, &error)) << error;
    EXPECT_TRUE(HoldsStored(path));
    EXPECT_EQ(fs::file_size(path), static_cast<std::uintmax_t>(Huge));
    char end[3] = {};
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_EQ(::pread(fd, end, 3, Huge - 3), 3);
    ::close(fd);
    EXPECT_EQ(std::string(end, 3), "end");
    EXPECT_EQ(Names(dir), std::set<std::string>{"current.cfg"});
}

TEST_F(SettingsSave, ThroughASymbolicLinkToItsTargetKeepingModeAndOwner) {
    fs::create_directories(dir / "real");
    const std::string target = File("real/kept.cfg");
    std::ofstream(target) << "old";
    ::chmod(target.c_str(), 0600);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), OtherUid, OtherUid), 0);
    }
    fs::create_symlink("real/kept.cfg", dir / "current.cfg");

    ASSERT_TRUE(WriteSettingsFile(File("current.cfg"), stored));
    EXPECT_TRUE(fs::is_symlink(dir / "current.cfg"));
    EXPECT_TRUE(HoldsStored(target));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, OtherUid);
        EXPECT_EQ(st.st_gid, OtherUid);
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"current.cfg", "real"}));
    EXPECT_EQ(Names(dir / "real"), std::set<std::string>{"kept.cfg"});
}

// The operator may write the file but not its folder: the block goes in place, synced.
TEST_F(SettingsSave, InAFolderThatCannotBeWrittenTheFileIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string path = File("current.cfg");
    std::ofstream(path) << std::string(SettingsFileSize + 10, 'x');
    ASSERT_EQ(::chown(path.c_str(), OtherUid, OtherUid), 0);  // the folder stays root's, 0755

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(OtherUid) != 0 || ::setuid(OtherUid) != 0) ::_exit(3);
        std::string error;
        ::_exit(WriteSettingsFile(path, stored, {}, &error) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(HoldsStored(path));
    EXPECT_EQ(fs::file_size(path), SettingsFileSize + 10);
}

TEST_F(SettingsSave, NothingWritableAnywhereIsAFailureWithItsReason) {
    std::string error;
    EXPECT_FALSE(WriteSettingsFile(File("missing/current.cfg"), stored, {}, &error));
    EXPECT_NE(error.find("missing/current.cfg"), std::string::npos) << error;
}

// Neither the read at start-up nor the save may wait for a writer or reader of a FIFO, also when
// another process holds it open for writing (then a plain read would wait for its bytes).
TEST_F(SettingsSave, AFifoAtTheNameIsRefusedWithoutWaiting) {
    const std::string path = File("current.cfg");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    for (const bool writerHoldsIt : {false, true}) {
        SCOPED_TRACE(writerHoldsIt ? "a writer holds it open" : "no writer");
        const int writer = writerHoldsIt ? ::open(path.c_str(), O_RDWR) : -1;
        ASSERT_EQ(writer >= 0, writerHoldsIt);
        auto read = std::async(std::launch::async, [&] {
            SettingsBlock s{};
            return ReadSettingsFile(path, s);
        });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Lets the stuck open or read go on: a writer for the open, end-of-file for the read.
            const int release = writerHoldsIt ? -1 : ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writerHoldsIt) ::close(writer);
            read.wait();
            if (release >= 0) ::close(release);
            FAIL() << "the read waits on the FIFO";
        }
        EXPECT_FALSE(read.get());
        if (writer >= 0) ::close(writer);
    }

    std::string error;
    EXPECT_FALSE(WriteSettingsFile(path, stored, {}, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_fifo(path));
}

// Only the hidden, marked names a save makes, only regular files of ours: an operator's
// "current.cfg.backup" or "current.cfg.2026v1" stays.
TEST_F(SettingsSave, StartUpRemovesOnlyTheTemporariesOfAKilledSave) {
    const std::string stale = ".current.cfg.kestal-save-a1B2c3";
    const char* kept[] = {"current.cfg",
                          "current.cfg.backup",
                          "current.cfg.2026v1",
                          "current.cfg.before",
                          "current.cfg.a1B2c3",
                          ".current.cfg.kestal-save-a1B2c",
                          ".current.cfg.kestal-save-a1-2c3",
                          ".other.cfg.kestal-save-a1B2c3",
                          "current.cfg.kestal-save-a1B2c3"};
    std::ofstream(File(stale)) << "x";
    for (const char* name : kept) std::ofstream(File(name)) << "x";
    fs::create_directory(dir / ".current.cfg.kestal-save-Folder");  // not a regular file
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert(".current.cfg.kestal-save-Folder");
    if (::geteuid() == 0) {
        std::ofstream(File(".current.cfg.kestal-save-Others")) << "x";
        ASSERT_EQ(::chown(File(".current.cfg.kestal-save-Others").c_str(), OtherUid, OtherUid), 0);
        expected.insert(".current.cfg.kestal-save-Others");
    }

    EXPECT_EQ(RemoveStaleSettingsTemps(File("current.cfg")), std::vector<std::string>{File(stale)});
    EXPECT_EQ(Names(dir), expected);
}

// What a save leaves while it runs is what the start-up removes: a save killed part-way.
TEST_F(SettingsSave, TheTemporaryOfAKilledSaveIsHiddenAndRemovedAtTheNextStart) {
    const std::string path = File("current.cfg");
    std::ofstream(path) << std::string(SettingsFileSize, 'x') << std::string(512 * 1024, 't');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed inside the save: the temporary is being written, the rename not yet made.
        const rlimit small{SettingsFileSize + 4096, SettingsFileSize + 4096};
        const rlimit noCore{0, 0};
        ::signal(SIGXFSZ, SIG_DFL);  // the copy of the tail kills the save where it stands
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        WriteSettingsFile(path, stored);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not cut short";
    const auto left = Names(dir);
    ASSERT_EQ(left.size(), 2u);
    const std::string temp =
        *std::find_if(left.begin(), left.end(), [](const std::string& n) { return n != "current.cfg"; });
    EXPECT_TRUE(temp.starts_with(".current.cfg.kestal-save-")) << temp;

    EXPECT_EQ(RemoveStaleSettingsTemps(path), std::vector<std::string>{File(temp)});
    EXPECT_EQ(Names(dir), std::set<std::string>{"current.cfg"});
}

}  // namespace
}  // namespace kestal
