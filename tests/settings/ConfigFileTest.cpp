/*
 * Checks how the settings block is saved to a binary file and loaded back: which files are
 * accepted, how values are brought into range, and what remains after a failed save. The fixture
 * gives each test its own folder and two differing blocks, live for the settings in memory and
 * stored for those in the file. A test usually copies live, reads the file into the copy, and
 * compares the bytes to see which block it now holds. Failed saves are provoked by a file-size
 * limit and by a failing fsync, both run through one parameterized test. The last two tests need
 * no folder.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"
#include "support/FsyncFault.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;

// The raw memory of the block, which is also what the file holds from its first byte. Tests cut,
// extend or damage this copy to make the files they need.
std::vector<char> Bytes(const SettingsBlock& s) {
    const auto* p = reinterpret_cast<const char*>(&s);
    return {p, p + sizeof s};
}

struct ConfigFile : ::testing::Test {
    fs::path dir;
    std::string path;
    SettingsBlock live{};
    SettingsBlock stored{};

    void SetUp() override {
        dir = fs::temp_directory_path() / ("kestal-cfg-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "current.cfg").string();
        FactorySettings(live, 768, [&] { live.modeFlags = ModeAdaptation; });
        // stored differs from live in three fields at different depths of the block, so a partial
        // read shows how far it got.
        stored = live;
        stored.moduleCount = 7;
        stored.modeFlags = ModeDetecting;
        stored.thresholdDc[3] = 99;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file when the next line reads it.
    void WriteRaw(const std::vector<char>& bytes) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<char> ReadRaw() {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(ConfigFile, AcceptsOnlyAMarkedFileOfAtLeastFourBytes) {
    struct Case {
        const char* name;
        std::vector<char> bytes;
        SettingsRead result;
    };
    auto wrongMark = Bytes(stored);
    // One flipped bit in the first byte is enough to spoil the mark, while the length stays right.
    wrongMark[0] ^= 1;
    auto longer = Bytes(stored);
    // Bytes beyond the block do not stop a load; the result must equal that of the exact file.
    longer.insert(longer.end(), 100, 'x');
    const Case cases[] = {
        {"exact", Bytes(stored), SettingsRead::Loaded},
        {"longer", longer, SettingsRead::Loaded},
        {"wrong mark", wrongMark, SettingsRead::Rejected},
        {"three bytes", {'\x0F', '\xC7', '\x23'}, SettingsRead::Rejected},
        {"empty", {}, SettingsRead::Rejected},
    };
    for (const auto& c : cases) {
        WriteRaw(c.bytes);
        SettingsBlock s = live;
        EXPECT_EQ(ReadSettings(path, s), c.result) << c.name;
        // The short form gives true for Loaded alone, so a caller of it cannot tell a rejected
        // file from a missing one.
        EXPECT_EQ(ReadSettingsFile(path, s), c.result == SettingsRead::Loaded) << c.name;
        // A rejected file must leave the caller's block untouched to the last byte, hence the
        // comparison with live.
        const auto& expected = c.result == SettingsRead::Loaded ? stored : live;
        EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0) << c.name;
    }
    SettingsBlock s = live;
    EXPECT_EQ(ReadSettings((dir / "missing.cfg").string(), s), SettingsRead::Missing);
    EXPECT_EQ(std::memcmp(&s, &live, sizeof s), 0);
}

// There, but not to be read: told apart from a missing file, with the reason.
TEST_F(ConfigFile, AFileThatCannotBeReadIsNotMissing) {
    // The reason depends on who runs the test: file modes stop an ordinary user, but not root.
    std::string expectedReason = "Permission denied";
    if (::geteuid() == 0) {
        fs::create_directory(path);  // root reads any mode: a folder at the name cannot be read either
        expectedReason = "not a regular file";
    } else {
        WriteRaw(Bytes(stored));
        fs::permissions(path, fs::perms::none);
    }
    SettingsBlock s = live;
    std::string reason;
    EXPECT_EQ(ReadSettings(path, s, &reason), SettingsRead::Unreadable);
    EXPECT_EQ(reason, expectedReason);
    // As with a rejected file, the settings in memory stay as they were.
    EXPECT_EQ(std::memcmp(&s, &live, sizeof s), 0);
}

// A marked file shorter than the block overwrites only the fields it reaches. Here moduleCount
// becomes 7 from the file, while the mode and the threshold keep the values of live.
TEST_F(ConfigFile, AShortMarkedFileKeepsTheCurrentValuesItLacks) {
    auto bytes = Bytes(stored);
    bytes.resize(30);  // up to moduleCount, not the mode
    WriteRaw(bytes);
    SettingsBlock s = live;
    ASSERT_TRUE(ReadSettingsFile(path, s));
    EXPECT_EQ(s.moduleCount, 7);
    EXPECT_EQ(s.modeFlags, live.modeFlags);
    EXPECT_EQ(s.thresholdDc[3], live.thresholdDc[3]);
}

// A value out of range does not reject the file; it is corrected during the load. Counts, columns
// and thresholds go to the nearest limit, such as 200 modules to 32 and a threshold of 300 to 255.
// An unknown span or mode goes to a fixed choice instead: span 3 becomes 128, though 64 is valid
// and nearer.
TEST_F(ConfigFile, ValuesThatIndexOrBoundAreBroughtIntoRange) {
    struct Case {
        const char* name;
        void (*damage)(SettingsBlock&);
        bool (*check)(const SettingsBlock&);
    };
    // The "kept" rows guard the other side: valid values must pass unchanged. In the name row all
    // 32 bytes are filled, so a length of 31 shows that the last one was turned into the
    // terminator.
    const Case cases[] = {
        {"moduleCount 0", [](SettingsBlock& s) { s.moduleCount = 0; },
         [](const SettingsBlock& s) { return s.moduleCount == 1; }},
        {"moduleCount 200", [](SettingsBlock& s) { s.moduleCount = 200; },
         [](const SettingsBlock& s) { return s.moduleCount == 32; }},
        {"scan period 0", [](SettingsBlock& s) { s.scanPeriodMin = 0; },
         [](const SettingsBlock& s) { return s.scanPeriodMin == 1; }},
        {"sort column 12", [](SettingsBlock& s) { s.logSortColumn = 12; },
         [](const SettingsBlock& s) { return s.logSortColumn == 11; }},
        {"span 3", [](SettingsBlock& s) { s.spectrumSpan = 3; },
         [](const SettingsBlock& s) { return s.spectrumSpan == 128; }},
        {"span 0", [](SettingsBlock& s) { s.spectrumSpan = 0; },
         [](const SettingsBlock& s) { return s.spectrumSpan == 128; }},
        {"span 64 kept", [](SettingsBlock& s) { s.spectrumSpan = 64; },
         [](const SettingsBlock& s) { return s.spectrumSpan == 64; }},
        {"mode 3", [](SettingsBlock& s) { s.modeFlags = 3; },
         [](const SettingsBlock& s) { return s.modeFlags == ModeAdaptation; }},
        {"mode 1 kept", [](SettingsBlock& s) { s.modeFlags = 1; },
         [](const SettingsBlock& s) { return s.modeFlags == ModeDetecting; }},
        {"thresholds far below 0",
         [](SettingsBlock& s) { s.thresholdDc[4] = INT32_MIN, s.thresholdAc[4] = -1; },
         [](const SettingsBlock& s) { return s.thresholdDc[4] == 0 && s.thresholdAc[4] == 0; }},
        {"thresholds above a byte",
         [](SettingsBlock& s) { s.thresholdDc[4] = 300, s.thresholdAc[31] = INT32_MAX; },
         [](const SettingsBlock& s) { return s.thresholdDc[4] == 255 && s.thresholdAc[31] == 255; }},
        {"unterminated name", [](SettingsBlock& s) { std::memset(s.moduleName[5], 'A', 32); },
         [](const SettingsBlock& s) { return std::strlen(s.moduleName[5]) == 31; }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so only its own damage is in the file.
        SettingsBlock damaged = stored;
        c.damage(damaged);
        WriteRaw(Bytes(damaged));
        SettingsBlock s = live;
        ASSERT_TRUE(ReadSettingsFile(path, s)) << c.name;
        EXPECT_TRUE(c.check(s)) << c.name;
    }
}

// "Дополнительные настройки" stores any byte in the five timing fields, the service menu 20..255
// in logOffDelay: whatever a dialog stored comes back as it was.
TEST_F(ConfigFile, TheServiceDialogsTimingBytesLoadAsStored) {
    // The rows use both ends of the byte and pairs that look inconsistent, such as 255 hits in a
    // window of 0. Comparing the whole block shows that none of them was corrected.
    const std::uint8_t cases[][5] = {{0, 255, 0, 32, 0}, {255, 0, 255, 0, 255}, {31, 31, 33, 40, 20}};
    for (const auto& c : cases) {
        SettingsBlock written = stored;
        written.identOnDelay = c[0];
        written.identOffDelay = c[1];
        written.levelAlarmHits = c[2];
        written.levelAlarmWindow = c[3];
        written.logOffDelay = c[4];
        ASSERT_TRUE(WriteSettingsFile(path, written));
        SettingsBlock s = live;
        ASSERT_TRUE(ReadSettingsFile(path, s));
        EXPECT_EQ(std::memcmp(&s, &written, sizeof s), 0)
            << int(c[0]) << "/" << int(c[1]) << "/" << int(c[2]) << "/" << int(c[3]) << "/" << int(c[4]);
    }
}

TEST_F(ConfigFile, WriteThenReadGivesTheBlockAndKeepsBytesBeyondIt) {
    // The old file is four bytes longer than the block. The save must replace the block and carry
    // those four bytes over, so the size stays SettingsFileSize + 4.
    auto old = Bytes(live);
    old.insert(old.end(), {'t', 'a', 'i', 'l'});
    WriteRaw(old);

    ASSERT_TRUE(WriteSettingsFile(path, stored));
    const auto raw = ReadRaw();
    ASSERT_EQ(raw.size(), SettingsFileSize + 4);
    EXPECT_EQ(std::string(raw.end() - 4, raw.end()), "tail");

    SettingsBlock s = live;
    ASSERT_TRUE(ReadSettingsFile(path, s));
    EXPECT_EQ(std::memcmp(&s, &stored, sizeof s), 0);

    // The new image replaced the old in one step: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ConfigFile, WriteRefreshesTheWindowRectanglesFirst) {
    // The callback changes the caller's block before it is written, so the new rectangle must be
    // found both in stored and in the file.
    ASSERT_TRUE(WriteSettingsFile(path, stored, [](SettingsBlock& s) {
        s.mainWindowRect = {10, 20, 30, 40};
    }));
    EXPECT_EQ(stored.mainWindowRect, (Rect{10, 20, 30, 40}));
    SettingsBlock s = live;
    ASSERT_TRUE(ReadSettingsFile(path, s));
    EXPECT_EQ(s.mainWindowRect, (Rect{10, 20, 30, 40}));
}

// A file-size limit makes the write fail part-way, as a full disk would.
bool WriteOntoAFullDisk(const std::string& path, SettingsBlock& s) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error; by default the signal would
    // end the test process.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be put
    // back without privileges.
    small.rlim_cur = 1000;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteSettingsFile(path, s);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit applies to the whole process, so it has to be lifted before this point, or the
    // later tests' writes would fail as well.
    return written;
}

// Every byte was written, but the disk cannot say that they are on it.
bool WriteWithAFailingSync(const std::string& path, SettingsBlock& s) {
    test::FailNextFsyncs(1);
    const bool written = WriteSettingsFile(path, s);
    // Zero left means the save used up the armed failure, so its result really comes from a
    // failing sync.
    EXPECT_EQ(test::FsyncFailuresLeft(), 0) << "the save never synced";
    // Disarms a failure that was not used, which would otherwise strike the save of a later test.
    test::FailNextFsyncs(0);
    return written;
}

// One way of making a save fail, with the name shown in the test output.
struct FailedWriteCase {
    const char* name;
    bool (*write)(const std::string&, SettingsBlock&);
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the bytes
// of the struct.
void PrintTo(const FailedWriteCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the folder and blocks of ConfigFile with the case to run.
struct FailedWrite : ConfigFile, ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(FailedWrite, LeavesTheOldFileIntact) {
    WriteRaw(Bytes(live));
    EXPECT_FALSE(GetParam().write(path, stored));
    // The block starts zeroed, not as a copy of live, so a match below can come only from the old
    // file.
    SettingsBlock s{};
    ASSERT_TRUE(ReadSettingsFile(path, s));
    EXPECT_EQ(std::memcmp(&s, &live, sizeof s), 0);
    // A failed save must also remove its temporary file, leaving the old file alone in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, FailedWrite,
                         ::testing::Values(FailedWriteCase{"full disk", WriteOntoAFullDisk},
                                           FailedWriteCase{"failing sync", WriteWithAFailingSync}));

// Only the last three letters count, in lower case and without the dot: "backupcfg" stays as it
// is, while ".CFG" gets a second extension. "cf" covers a name shorter than the ending.
TEST(SettingsFileName, AppendsTheExtensionUnlessTheNameEndsInCfg) {
    const std::pair<const char*, const char*> cases[] = {
        {"/x/backup", "/x/backup.cfg"},
        {"/x/backup.cfg", "/x/backup.cfg"},
        {"/x/backup.CFG", "/x/backup.CFG.cfg"},
        {"/x/backupcfg", "/x/backupcfg"},
        {"cf", "cf.cfg"},
    };
    for (auto [chosen, written] : cases) EXPECT_EQ(SettingsFileName(chosen), written) << chosen;
}

// The caller owns the counter, which starts at 0. The saves fall on 401, 401 + 391 = 792 and 792 +
// 391 = 1183; the next would be 1574, past the end of the loop.
TEST(AutoSaveTick, FirstSaveOnThe401stTickThenEvery391) {
    std::int32_t ticks = 0;
    std::vector<int> saves;
    for (int tick = 1; tick <= 1200; ++tick)
        if (AutoSaveTick(ticks)) saves.push_back(tick);
    EXPECT_EQ(saves, (std::vector<int>{401, 792, 1183}));
}

}  // namespace
}  // namespace kestal
