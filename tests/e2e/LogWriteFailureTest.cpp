// The headless console whose log cannot be written: a full filesystem (a small tmpfs, as root)
// and a file made read-only (by a read-only bind mount of it, as root). It says so at once, says when writing
// works again and how much was written late, and in the end the file holds every event and every length it
// told of.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
using Clock = std::chrono::steady_clock;

constexpr auto StartTimeout = 30s;
constexpr auto ReportTimeout = 40s;  // the buffer waits 10 s before it is written

struct LogWrites : ::testing::Test {
    fs::path dir, data;
    bool mounted = false;
    std::string boundFile;  // a read-only bind mount over it

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kestal-logw-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        data = dir / "data";
        fs::create_directories(data);
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
    }
    void TearDown() override {
        if (!boundFile.empty()) ::umount2(boundFile.c_str(), MNT_DETACH);
        if (mounted) ::umount2(data.c_str(), MNT_DETACH);
        fs::remove_all(dir);
    }

    // A small filesystem of its own for the data folder; empty when there is one.
    std::string MountSmallDisk() {
        if (::geteuid() != 0) return "mounting a small tmpfs needs root";
        if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=512k,mode=0755") != 0)
            return std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
        mounted = true;
        return {};
    }
    // The file at path read-only from now on, for every process; empty when it is.
    std::string BindReadOnly(const std::string& path) {
        if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("no bind mount here: ") + std::strerror(errno);
        boundFile = path;
        if (::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return std::string("no read-only remount here: ") + std::strerror(errno);
        return {};
    }
    void Unbind() {
        EXPECT_EQ(::umount2(boundFile.c_str(), MNT_DETACH), 0) << std::strerror(errno);
        boundFile.clear();
    }

    // Detecting within seconds; a short DC event every two seconds, on one module, then the other.
    std::unique_ptr<ConsoleProcess> Start() {
        SettingsBlock s = QuickSettings();
        s.logOffDelay = 10;
        EXPECT_TRUE(WriteSettingsFile((data / "current.cfg").string(), s));
        const std::string scenario = (dir / "station.txt").string();
        std::ofstream out(scenario);
        out << "modules 2\ncycle-ms 50\nadapt-s 1\n";
        for (int t = 6; t < 300; t += 2)
            out << "at " << t << " dc " << t / 2 % 2 << " +60\nat " << t + 1 << " dc " << t / 2 % 2
                << " +0\n";
        out.close();
        return std::make_unique<ConsoleProcess>(
            KESTAL_BIN,
            std::vector<std::string>{"--headless", "--link", "sim:" + scenario, "--dir", data.string()},
            dir.string(), std::vector<std::string>{"XDG_RUNTIME_DIR=" + (dir / "run").string()});
    }

    std::vector<EventRecord> ReadLog() {
        std::ifstream in(data / "protocol.dat", std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<EventRecord> records(bytes.size() / sizeof(EventRecord));
        if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(EventRecord));
        return records;
    }

    // What the console told: every record it opened is in the file, and every length it
    // closed one with is that record's.
    void ExpectTheFileHoldsWhatWasTold(ConsoleProcess& console) {
        int opened = 0;
        std::map<long, long> closed;
        for (const std::string& line : console.Lines()) {
            long record = 0, duration = 0;
            if (line.rfind("event opened: record ", 0) == 0) ++opened;
            if (std::sscanf(line.c_str(), "event closed: record %ld module %*d %*s duration %ld s", &record,
                            &duration) == 2)
                closed[record - 1] = duration;  // "record N" counts from 1
        }
        const auto log = ReadLog();
        EXPECT_EQ(static_cast<int>(log.size()), opened);
        EXPECT_GT(closed.size(), 0u);
        for (const auto& [record, duration] : closed) {
            ASSERT_LT(static_cast<std::size_t>(record), log.size());
            EXPECT_EQ(log[record].duration, duration) << "record " << record + 1;
        }
    }

    static int WrittenLate(const std::string& line) {
        const auto at = line.find("events are written again; ");
        return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 26);
    }
};

TEST_F(LogWrites, AFullFilesystemIsToldAtOnceAndItsEndWithTheRecordsWrittenLate) {
    if (const std::string why = MountSmallDisk(); !why.empty()) GTEST_SKIP() << why;
    auto console = Start();
    ASSERT_NE(console->WaitForLine("mode: Detecting", StartTimeout), "") << console->ErrorOutput();

    // Fill what is left of the disk.
    const std::string filler = (data / "filler").string();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);

    const std::string failed = console->WaitForLine("events cannot be written", ReportTimeout);
    ASSERT_NE(failed, "") << console->ErrorOutput();
    EXPECT_NE(failed.find("protocol.dat: events cannot be written (No space left on device); "),
              std::string::npos)
        << failed;
    std::this_thread::sleep_for(3s);  // more events wait
    EXPECT_EQ(console->CountLines("events cannot be written"), 1) << "once a minute, not each try";

    fs::remove(filler);
    const std::string again = console->WaitForLine("events are written again", ReportTimeout);
    ASSERT_NE(again, "");
    EXPECT_GE(WrittenLate(again), 1) << again;
    console->Signal(SIGTERM);
    EXPECT_EQ(console->Wait(30s), 0) << console->ErrorOutput();
    EXPECT_NE(console->ErrorOutput().find("kestal: " + failed), std::string::npos) << "and on standard error";
    ExpectTheFileHoldsWhatWasTold(*console);
}

TEST_F(LogWrites, AFileMadeReadOnlyIsToldAndTheLengthsClosedMeanwhileReachItAfterwards) {
    const bool root = ::geteuid() == 0;
    auto console = Start();
    ASSERT_NE(console->WaitForLine("mode: Detecting", StartTimeout), "") << console->ErrorOutput();
    const auto deadline = Clock::now() + ReportTimeout;
    while (ReadLog().empty() && Clock::now() < deadline) std::this_thread::sleep_for(200ms);
    ASSERT_FALSE(ReadLog().empty()) << "the first events reach the file";

    const fs::path log = data / "protocol.dat";
    if (!root) {
        fs::permissions(log, fs::perms::owner_read | fs::perms::group_read);
    } else if (const std::string why = BindReadOnly(log.string()); !why.empty()) {
        console->Signal(SIGTERM);
        console->Wait(30s);
        GTEST_SKIP() << "root writes into read-only files, and " << why;
    }
    const std::string failed = console->WaitForLine("events cannot be written", ReportTimeout);
    ASSERT_NE(failed, "") << console->ErrorOutput();
    EXPECT_NE(failed.find(root ? "(Read-only file system)" : "(Permission denied)"), std::string::npos)
        << failed;
    std::this_thread::sleep_for(3s);  // events open and close meanwhile

    if (root)
        Unbind();
    else
        fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write);
    const std::string again = console->WaitForLine("events are written again", ReportTimeout);
    ASSERT_NE(again, "");
    EXPECT_GE(WrittenLate(again), 1) << again;
    console->Signal(SIGTERM);
    EXPECT_EQ(console->Wait(30s), 0) << console->ErrorOutput();
    ExpectTheFileHoldsWhatWasTold(*console);
}

}  // namespace
}  // namespace kestal::e2e
