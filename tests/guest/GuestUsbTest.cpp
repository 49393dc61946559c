// The USB path on a real Linux USB stack: a QEMU guest booted from this machine's kernel, with a
// faithful FT232R (our FunctionFS gadget on dummy_hcd) bridged to kestal-sim on the host through
// virtio ports, and QEMU's own emulated FTDI chip beside it as an adapter that is not the station's.
// The guest runs the headless console with the usb and then the tty backend, unplugs the chip while
// it polls, checks the udev rule, and hands its files back; the cases below judge what it brought.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleProcess.h"
#include "QuickSettings.h"
#include "log/EventRecord.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"

namespace kestal::guest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::ConsoleProcess;

constexpr int Unplugs = 3;
constexpr int UnplugSeconds = 2;
constexpr const char* StationSerial = "KS0001";
constexpr const char* OtherSerial = "GPS0042";
constexpr int IdleSeconds = 10;
const std::vector<std::string> Backends = {"usb", "tty"};

// Consoles the guest starts for a short while, with the station's chip plugged in or not, and
// whether they must reach polling. @OTHER_TTY@ is the ttyUSB of QEMU's chip.
struct LinkCase {
    const char* name;
    bool stationPlugged;
    bool polls;
    const char* link;
};
const LinkCase LinkCases[] = {
    {"usb-with-another-adapter-only", false, false, "usb"},
    {"tty-with-another-adapter-only", false, false, "tty"},
    {"another-adapter-by-path", false, true, "tty:@OTHER_TTY@"},  // QEMU's chip, to the station "other"
    // The tty cases first: libftdi takes a chip from ftdi_sio, whose tty is then gone until a replug.
    {"tty-by-serial", true, true, "tty:serial=KS0001"},
    {"tty-by-wrong-description", true, false, "tty:description=GPS receiver"},
    {"another-adapter-by-serial", true, true, "tty:serial=GPS0042"},  // beside the station's chip
    {"usb-by-serial", true, true, "usb:serial=KS0001"},
    {"usb-by-wrong-serial", true, false, "usb:serial=NOPE"},
    {"usb-by-description", true, true, "usb:description=USB <-> Serial"},
};

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The output of a headless console written to a file: every line starts with its time.
std::vector<std::string> ConsoleLines(const fs::path& file) {
    std::vector<std::string> lines = ReadLines(file);
    for (std::string& line : lines) EXPECT_TRUE(e2e::StripTime(line)) << file << ": " << line;
    return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

// Settings with which the console leaves Adaptation on its own within seconds.
void WriteConfig(const fs::path& file) {
    SettingsBlock s = e2e::QuickSettings();
    s.logOffDelay = 20;
    s.identOnDelay = 1;
    ASSERT_TRUE(WriteSettingsFile(file.string(), s));
}

// Two modules; one DC event before the unplugging and one well after it (the unplugging takes
// about 25 s). The consoles start in
// Detecting with the thresholds of an adaptation made beforehand against the same station.
constexpr const char* StationHeader = "modules 2\ncycle-ms 50\nadapt-s 1\n";
constexpr const char* Events =
    "at 8 dc 0 +60\nat 14 dc 0 +0\n"
    "at 65 dc 1 +60\nat 71 dc 1 +0\n";

// The admin's rule by serial number, as the shipped rule file documents it in its comments.
std::string RuleBySerial(const std::string& rules, const std::string& serial) {
    std::istringstream in(rules);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("SUBSYSTEM==");
        if (line.rfind("#", 0) != 0 || at == std::string::npos) continue;
        line = line.substr(at);
        line.replace(line.find("\"SERIAL\""), 8, "\"" + serial + "\"");
        out += line + "\n";
    }
    return out;
}

struct GuestRun {
    std::string skip;
    std::string failure;
    fs::path dir;
    fs::path results;
    std::string guestLog;
};

GuestRun* run = nullptr;

// A program on PATH, or empty.
std::string FindProgram(const std::string& name) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string dir; std::getline(path, dir, ':');)
        if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) return fs::path(dir) / name;
    return {};
}

bool WaitForFile(const fs::path& file, std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (fs::exists(file)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::unique_ptr<ConsoleProcess> StartStation(const fs::path& dir, const std::string& name,
                                             const std::string& scenario) {
    std::ofstream(dir / (name + ".txt")) << StationHeader << scenario;
    auto station = std::make_unique<ConsoleProcess>(
        KESTAL_SIM_BIN,
        std::vector<std::string>{"--unix", (dir / (name + ".sock")).string(), "--scenario",
                                 (dir / (name + ".txt")).string(), "--trace",
                                 (dir / (name + ".trace")).string()},
        dir.string());
    return WaitForFile(dir / (name + ".sock"), 10s) ? std::move(station) : nullptr;
}

// A headless console on the host through the unix backend, until `line`.
bool RunOnHost(const fs::path& dir, const std::string& name, const std::string& line) {
    fs::create_directories(dir / "xdg");
    fs::permissions(dir / "xdg", fs::perms::owner_all, fs::perm_options::replace);
    ConsoleProcess console(
        KESTAL_BIN,
        {"--headless", "--link", "unix:" + (dir / (name + ".sock")).string(), "--dir", (dir / name).string()},
        dir.string(), {"XDG_RUNTIME_DIR=" + (dir / "xdg").string()});
    const bool seen = console.WaitForLine(line, 90s) != "";
    console.Signal(SIGTERM);
    return console.Wait(20s) == 0 && seen;
}

// Adapts a console to the station once, for the settings every later console starts from.
std::string Adapt(const fs::path& dir) {
    fs::create_directories(dir / "adapt");
    WriteConfig(dir / "adapt" / "current.cfg");
    auto station = StartStation(dir, "adapt", "");
    if (!station) return "kestal-sim did not listen";
    if (!RunOnHost(dir, "adapt", "mode: Detecting")) return "the console on the host did not adapt";
    SettingsBlock s{};
    if (!ReadSettingsFile((dir / "adapt" / "current.cfg").string(), s) || s.modeFlags != ModeDetecting)
        return "the adaptation left no Detecting settings";
    return {};
}

std::string Boot(GuestRun& r) {
    const fs::path overlay = r.dir / "root";
    fs::create_directories(overlay / "etc/udev/rules.d");
    fs::copy_file(fs::path(GUEST_DIR) / "guest-init.sh", overlay / "init");
    fs::copy_file(UDEV_RULES, overlay / "etc/udev/rules.d/60-kestal-ftdi.rules");
    std::ofstream(overlay / "etc/udev/station-by-serial.rules")
        << RuleBySerial(ReadText(UDEV_RULES), OtherSerial);
    std::ofstream(overlay / "etc/group") << "root:x:0:\ndialout:x:20:\nplugdev:x:46:\n";
    std::ofstream(overlay / "etc/passwd") << "root:x:0:0:root:/:/bin/sh\n";
    std::ofstream(overlay / "etc/guest-plan")
        << "UNPLUGS=" << Unplugs << "\nUNPLUG_SECONDS=" << UnplugSeconds
        << "\nSTATION_SERIAL=" << StationSerial << "\nOTHER_SERIAL=" << OtherSerial
        << "\nIDLE_SECONDS=" << IdleSeconds
        << "\nUSB_LINK=usb\nTTY_LINK=tty\n";  // the links the guest's consoles are started with
    std::ofstream links(overlay / "etc/guest-links");
    for (const LinkCase& c : LinkCases)
        links << (c.stationPlugged ? "plugged " : "unplugged ") << c.name << (c.polls ? " polls " : " idle ")
              << c.link << "\n";
    links.close();
    if (std::string error = Adapt(r.dir); !error.empty()) return error;
    for (const std::string b : {"usb", "tty", "unix"}) {
        const fs::path d = b == "unix" ? r.dir / b : overlay / "results" / b;
        fs::create_directories(d);
        fs::copy_file(r.dir / "adapt" / "current.cfg", d / "current.cfg");
    }

    ConsoleProcess make("/bin/bash",
                        {(fs::path(GUEST_DIR) / "make-guest.sh").string(), (r.dir / "guest.img").string(),
                         overlay.string(), KESTAL_BIN, KESTAL_D2XX, GADGET_BIN},
                        r.dir.string());
    const int made = make.Wait(120s);
    const auto lines = make.Lines();
    if (made == 77) {
        r.skip = lines.empty() ? "no kernel image for a guest" : lines.back();
        return {};
    }
    if (made != 0 || lines.empty()) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        return "make-guest.sh failed: " + text + make.ErrorOutput();
    }
    const std::string kernel = lines.back();

    // The stations, on the host: one per backend, so that each trace holds one backend's frames.
    std::vector<std::unique_ptr<ConsoleProcess>> stations;
    for (const std::string name : {"usb", "tty", "unix"}) {
        stations.push_back(StartStation(r.dir, name, Events));
        if (!stations.back()) return "kestal-sim did not listen";
    }

    std::vector<std::string> qemu = {"-accel",      "tcg",
                                     "-m",          "1024",
                                     "-smp",        "2",
                                     "-nodefaults", "-display",
                                     "none",        "-no-reboot",
                                     "-kernel",     kernel,
                                     "-initrd",     (r.dir / "guest.img").string(),
                                     "-append",     "console=ttyS0 quiet panic=-1",
                                     "-serial",     "file:" + (r.dir / "guest.log").string(),
                                     "-device",     "virtio-serial-pci"};
    auto port = [&](const std::string& name, const std::string& chardev) {
        qemu.insert(qemu.end(), {"-chardev", chardev + ",id=" + name, "-device",
                                 "virtserialport,chardev=" + name + ",name=" + name});
    };
    port("station-usb", "socket,path=" + (r.dir / "usb.sock").string());
    port("station-tty", "socket,path=" + (r.dir / "tty.sock").string());
    port("results", "file,path=" + (r.dir / "results.tar").string());
    // QEMU's own FTDI chip: another adapter, which the udev rule must leave alone.
    // It attaches only while its chardev has a peer.
    stations.push_back(StartStation(r.dir, "other", ""));
    if (!stations.back()) return "kestal-sim did not listen";
    qemu.insert(qemu.end(), {"-device", "qemu-xhci", "-chardev",
                             "socket,id=other,path=" + (r.dir / "other.sock").string(), "-device",
                             std::string("usb-serial,chardev=other,serial=") + OtherSerial});
    ConsoleProcess guest(FindProgram("qemu-system-x86_64"), qemu, r.dir.string());

    // Meanwhile the reference: the same console on the host, through the unix backend.
    if (!RunOnHost(r.dir, "unix", "event closed: record 1"))
        return "the reference console on the host failed";

    const int status = guest.Wait(600s);
    if (status != 0) {
        guest.Signal(SIGKILL);
        return "the guest did not power off cleanly (" + std::to_string(status) + "): " + guest.ErrorOutput();
    }
    for (auto& s : stations) s->Signal(SIGTERM);
    r.results = r.dir / "results";
    fs::create_directories(r.results);
    ConsoleProcess untar(FindProgram("tar"),
                         {"-xf", (r.dir / "results.tar").string(), "-C", r.results.string()}, r.dir.string());
    if (untar.Wait(30s) != 0) return "the guest sent no results: " + untar.ErrorOutput();
    return {};
}

class GuestUsb : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        run = new GuestRun;
        if (FindProgram("qemu-system-x86_64").empty()) {
            run->skip = "qemu-system-x86_64 is not installed (package qemu-system-x86)";
            return;
        }
        run->dir = fs::temp_directory_path() / ("kestal-guest-" + std::to_string(::getpid()));
        fs::remove_all(run->dir);
        fs::create_directories(run->dir);
        run->failure = Boot(*run);
        run->guestLog = ReadText(run->dir / "guest.log");
    }
    static void TearDownTestSuite() {
        if (run && !::testing::UnitTest::GetInstance()->Failed() && !run->dir.empty())
            fs::remove_all(run->dir);
        delete run;
        run = nullptr;
    }
    void SetUp() override {
        if (!run->skip.empty()) GTEST_SKIP() << run->skip;
        ASSERT_EQ(run->failure, "") << "guest log:\n" << run->guestLog;
    }

    static fs::path Results(const std::string& part) { return run->results / part; }

    static std::vector<EventRecord> ReadLog(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes.size() % sizeof(EventRecord), 0u) << "a torn record in " << file;
        std::vector<EventRecord> records(bytes.size() / sizeof(EventRecord));
        if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(EventRecord));
        return records;
    }

    // "name seconds" lines the guest wrote at each step, in order.
    static std::vector<std::pair<std::string, double>> Marks(const std::string& backend) {
        std::vector<std::pair<std::string, double>> marks;
        for (const auto& line : ReadLines(Results(backend) / "marks")) {
            std::istringstream in(line);
            std::string name;
            double at = 0;
            in >> name >> at;
            marks.emplace_back(name, at);
        }
        return marks;
    }
};

TEST_F(GuestUsb, BothBackendsPollEveryModuleAndRecordTheEventsBeforeAndAfterUnplugging) {
    for (const auto& backend : Backends) {
        SCOPED_TRACE(backend);
        const auto out = ConsoleLines(Results(backend) / "console.out");
        EXPECT_GE(Count(out, "link: polling"), 1) << ReadText(Results(backend) / "console.err");
        EXPECT_GE(Count(out, "2/2 modules"), 1);
        // A block is torn only where an unplug cut it short.
        int badBlocks = 0;
        bool unplugged = false;
        for (const auto& line : out) {
            unplugged = unplugged || line == "link: closed";
            const auto at = line.find("bad blocks: ");
            if (at == std::string::npos) continue;
            EXPECT_TRUE(unplugged) << line;
            badBlocks = std::max(badBlocks, std::stoi(line.substr(at + 12)));
        }
        EXPECT_LE(badBlocks, Unplugs);
        EXPECT_EQ(Count(out, "event opened: record 1 module 1 DetectorDc"), 1);
        EXPECT_EQ(Count(out, "event opened: record 2 module 2 DetectorDc"), 1);
        const auto log = ReadLog(Results(backend) / "protocol.dat");
        ASSERT_EQ(log.size(), 2u);
        for (std::size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].module, i);
            EXPECT_EQ(log[i].alarmKinds[DetectorDc], 1u);
            EXPECT_GT(log[i].duration, 1);  // closed, with its length measured
        }
        EXPECT_NE(ReadText(Results(backend) / "marks").find("exit 0"), std::string::npos);
    }
}

TEST_F(GuestUsb, EveryUnplugIsReportedAndThePollingResumesOnceTheChipIsBack) {
    for (const auto& backend : Backends) {
        SCOPED_TRACE(backend);
        const auto out = ConsoleLines(Results(backend) / "console.out");
        EXPECT_EQ(Count(out, "link: closed"), Unplugs);
        EXPECT_EQ(Count(out, "link: polling"), Unplugs + 1);
        EXPECT_GE(Count(out, "Link: down for"), Unplugs);
        EXPECT_GE(Count(out, "last reopen"), 1);

        const auto marks = Marks(backend);
        double unplugAt = -1, replugAt = -1;
        std::vector<double> noticed, recovered;
        for (const auto& [name, at] : marks) {
            if (name == "unplug") unplugAt = at;
            if (name == "closed" && unplugAt >= 0) noticed.push_back(at - unplugAt);
            if (name == "replug") replugAt = at;
            if (name == "polling" && replugAt >= 0) recovered.push_back(at - replugAt);
        }
        ASSERT_EQ(recovered.size(), static_cast<std::size_t>(Unplugs));
        ASSERT_EQ(noticed.size(), static_cast<std::size_t>(Unplugs));
        std::ostringstream text;
        for (int i = 0; i < Unplugs; ++i) text << " " << noticed[i] << "/" << recovered[i];
        std::cout << backend << ": seconds to notice the loss / to poll again after the replug:" << text.str()
                  << "\n";
        RecordProperty(backend + "_recovery_s", text.str());
        for (int i = 0; i < Unplugs; ++i) {
            EXPECT_LT(noticed[i], 10.0);
            EXPECT_LT(recovered[i], 20.0);  // the supervision's reopen every half second, on an emulated CPU
        }
    }
}

// The orders of a trace, without their times: what the console put on the wire.
std::vector<std::string> Orders(const fs::path& trace) {
    std::vector<std::string> orders;
    for (const auto& line : ReadLines(trace)) {
        const auto at = line.find(" > ");
        if (at != std::string::npos) orders.push_back(line.substr(at + 3));
    }
    return orders;
}

// Byte for byte the frames of the unix backend: the same opening and first polls, and no frame the
// reference did not send (a byte changed on the way would make one). Reopens repeat the opening.
TEST_F(GuestUsb, TheFramesOnTheWireAreThoseOfTheUnixBackend) {
    constexpr std::ptrdiff_t First = 12;
    const auto reference = Orders(run->dir / "unix.trace");
    ASSERT_GE(reference.size(), static_cast<std::size_t>(First));
    const std::set<std::string> kinds(reference.begin(), reference.end());
    // usb and tty through the gadget, tty through QEMU's chip (the station "other").
    for (const std::string backend : {"usb", "tty", "other"}) {
        SCOPED_TRACE(backend);
        const auto orders = Orders(run->dir / (backend + ".trace"));
        ASSERT_GE(orders.size(), static_cast<std::size_t>(First));
        EXPECT_EQ(std::vector(orders.begin(), orders.begin() + First),
                  std::vector(reference.begin(), reference.begin() + First));
        EXPECT_EQ(std::set<std::string>(orders.begin(), orders.end()), kinds);
    }
}

// The station's links take the station's chip only, never another FTDI adapter beside it.
TEST_F(GuestUsb, EachLinkReachesTheChipItNamesAndNoOther) {
    for (const LinkCase& c : LinkCases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = Results("links") / c.name;
        const auto out = ConsoleLines(dir / "console.out");
        EXPECT_EQ(Count(out, "link: polling") > 0, c.polls)
            << ReadText(dir / "link") << ReadText(dir / "console.err");
        if (c.polls) {
            EXPECT_GE(Count(out, "2/2 modules"), 1);
        }
        EXPECT_NE(ReadText(dir / "marks").find("exit 0"), std::string::npos);
    }
}

// The listing names both chips, each with its serial number, its bus path and its tty.
TEST_F(GuestUsb, TheListingShowsEveryFtdiChipAnOperatorCanChoose) {
    // The table's columns stand two or more spaces apart; a description may hold single ones.
    std::map<std::string, std::vector<std::string>> rows;  // by serial number
    for (const auto& line : ReadLines(Results(".") / "devices")) {
        std::vector<std::string> cells;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t gap = line.find("  ", at);
            cells.push_back(line.substr(at, gap - at));
            at = gap == std::string::npos ? line.size() : line.find_first_not_of(' ', gap);
        }
        if (cells.size() == 4) rows[cells[1]] = cells;
    }
    const std::string listing = ReadText(Results(".") / "devices");
    for (const auto& [serial, description] :
         {std::pair{StationSerial, "USB <-> Serial"}, std::pair{OtherSerial, "QEMU USB SERIAL"}}) {
        SCOPED_TRACE(serial);
        ASSERT_EQ(rows.count(serial), 1u) << listing;
        const auto& row = rows[serial];
        EXPECT_EQ(row[0], description) << listing;
        EXPECT_NE(row[2].find('-'), std::string::npos) << listing;  // bus-port, as in sysfs
        EXPECT_TRUE(row[3].starts_with("ttyUSB") || row[3].starts_with("/dev/ttyUSB")) << listing;
    }
}

TEST_F(GuestUsb, TheUdevRuleGivesTheStationsChipToTheSeatAndLeavesOtherFtdiChipsAlone) {
    struct Case {
        const char* rules;
        const char* serial;
        bool granted;
    };
    const Case cases[] = {
        {"udev-shipped", StationSerial, true},  // known by its description
        {"udev-shipped", OtherSerial, false},   // QEMU's chip: another description
        {"udev-by-serial", OtherSerial, true},  // the administrator named its serial number
        {"udev-by-serial", StationSerial, true},
    };
    for (const auto& c : cases) {
        for (const char* node : {"usb-", "tty-"}) {
            const fs::path file = Results(c.rules) / (std::string(node) + c.serial);
            SCOPED_TRACE(file.string());
            const std::string test = ReadText(file);
            ASSERT_NE(test, "") << "no udevadm test output";
            const bool tagged = test.find("uaccess") != std::string::npos;
            const bool group =
                test.find("GROUP 46") != std::string::npos || test.find("GROUP=46") != std::string::npos;
            EXPECT_EQ(tagged, c.granted) << test;
            EXPECT_EQ(group, c.granted) << test;
        }
    }
}

}  // namespace
}  // namespace kestal::guest
