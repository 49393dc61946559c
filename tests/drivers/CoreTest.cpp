// The driver's inner parts: which backend and chip a link names, and finding adapters in sysfs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "backends/tty/SysfsLookup.h"
#include "drivers/DriverHelpers.h"
#include "src/Backends.h"
#include "src/FtdiChip.h"
#include "support/LinkFormCases.h"

namespace kestal::d2xx {
namespace {

// Checks link parsing, the search for adapters in sysfs and the merging of chip lists without
// opening a device. The link tests hand text straight to ChooseLink and pass its result on to
// ChosenDevice. The sysfs tests build a fake tree in a temporary folder, where AddUsbDevice
// returns the device folder that AddTty hangs a port under, and then give the tree's root to the
// listing functions. Gtest builds a new fixture for each test, so no tree is shared.
class LinkChoiceTest : public ::testing::TestWithParam<test::LinkFormCase> {};

TEST_P(LinkChoiceTest, NamesTheBackendAndTheChip) {
    const auto& c = GetParam();
    const LinkChoice choice = ChooseLink(c.text);
    if (!c.wellFormed) {
        EXPECT_EQ(choice.backend, nullptr);
        return;
    }
    ASSERT_NE(choice.backend, nullptr);
    EXPECT_EQ(choice.backend->name, c.backend);
    EXPECT_EQ(choice.argument, c.path);
    // *c.serial is false for an empty string, so the expected chip is the serial if there is one,
    // else the description, which may itself be empty.
    const std::string chip = *c.serial ? c.serial : c.description;
    EXPECT_EQ(choice.chip, chip);
    EXPECT_EQ(choice.selector, *c.serial        ? ChipSelector::Serial
                               : *c.description ? ChipSelector::Description
                                                : ChipSelector::Asked);
}

INSTANTIATE_TEST_SUITE_P(Driver, LinkChoiceTest, ::testing::ValuesIn(test::LinkFormCases));

TEST(LinkChoice, UnsetIsUsbAndAScenarioIsTakenAsGiven) {
    EXPECT_EQ(ChooseLink(nullptr).backend->name, "usb");
    // The second colon stays in the argument, so a scenario path may contain colons of its own.
    const LinkChoice sim = ChooseLink("sim:/tmp/a:b.txt");
    ASSERT_NE(sim.backend, nullptr);
    EXPECT_EQ(sim.backend->name, "sim");
    EXPECT_EQ(sim.argument, "/tmp/a:b.txt");
}

TEST(LinkChoice, AChosenChipReplacesTheOneAskedFor) {
    DeviceQuery asked;
    asked.by = DeviceQuery::By::Description;
    asked.text = "USB <-> Serial";
    const struct {
        const char* link;
        DeviceQuery::By by;
        const char* text;
    } cases[] = {
        {"usb", DeviceQuery::By::Description, "USB <-> Serial"},
        {"tty", DeviceQuery::By::Description, "USB <-> Serial"},
        {"usb:serial=FT4XK2QA", DeviceQuery::By::Serial, "FT4XK2QA"},
        {"tty:serial=A1", DeviceQuery::By::Serial, "A1"},
        {"usb:description=RM 417", DeviceQuery::By::Description, "RM 417"},
        {"tty:description=RM 417", DeviceQuery::By::Description, "RM 417"},
    };
    for (const auto& c : cases) {
        // A link with no chip leaves the asked query as it was; one with a chip replaces both the
        // kind and the text, so "tty:serial=A1" turns a search by description into one by serial
        // A1.
        const DeviceQuery query = ChosenDevice(ChooseLink(c.link), asked);
        EXPECT_EQ(query.by, c.by) << c.link;
        EXPECT_EQ(query.text, c.text) << c.link;
    }
}

// A small sysfs as the kernel lays it out: USB devices under bus/usb/devices (with their
// interfaces), ttys under class/tty pointing into the device tree.
class SysfsTest : public ::testing::Test {
  protected:
    std::filesystem::path AddUsbDevice(const std::string& busPath, const std::string& vendor,
                                       const std::string& product, const std::string& serial) {
        namespace fs = std::filesystem;
        const fs::path device = fs::path(dir.path()) / "devices/pci0/usb1" / busPath;
        // This also creates the device folder itself, which the attribute files below need.
        fs::create_directories(device / (busPath + ":1.0"));
        std::ofstream(device / "idVendor") << vendor << "\n";
        std::ofstream(device / "product") << product << "\n";
        // A device without a serial has no file at all, rather than an empty one.
        if (!serial.empty()) std::ofstream(device / "serial") << serial << "\n";
        const fs::path bus = fs::path(dir.path()) / "bus/usb/devices";
        fs::create_directories(bus);
        fs::create_directory_symlink(device, bus / busPath);
        // Interfaces are linked beside their devices, so a listing of this folder must tell
        // "1-2:1.0" from "1-2".
        fs::create_directory_symlink(device / (busPath + ":1.0"), bus / (busPath + ":1.0"));
        return device;
    }
    void AddTty(const std::filesystem::path& device, const std::string& name) {
        namespace fs = std::filesystem;
        const fs::path port = device / (device.filename().string() + ":1.0") / name;
        fs::create_directories(port);
        fs::create_directories(fs::path(dir.path()) / "class/tty" / name);
        // The target lies two levels below the device, as in 1-2/1-2:1.0/ttyUSB1, with idVendor
        // and product two folders above it.
        fs::create_directory_symlink(port, fs::path(dir.path()) / "class/tty" / name / "device");
    }
    test::TempDir dir;
};

TEST_F(SysfsTest, FindsUsbSerialPortsWithTheirStrings) {
    AddTty(AddUsbDevice("1-2", "0403", "USB <-> Serial", "A1"), "ttyUSB1");
    AddTty(AddUsbDevice("1-1.4", "10c4", "CP2102 USB to UART", "B2"), "ttyUSB0");
    // A port with no device link must be left out; the 10c4 adapter above stays in, as this
    // listing takes other vendors too.
    std::filesystem::create_directories(std::filesystem::path(dir.path()) / "class/tty/ttyS0");
    const auto ports = ListUsbSerialPorts(dir.path());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].devicePath, "/dev/ttyUSB0");
    EXPECT_EQ(ports[0].busPath, "1-1.4");
    EXPECT_EQ(ports[1].devicePath, "/dev/ttyUSB1");
    EXPECT_EQ(ports[1].vendorId, "0403");
    EXPECT_EQ(ports[1].product, "USB <-> Serial");
    EXPECT_EQ(ports[1].serial, "A1");
    EXPECT_EQ(ports[1].busPath, "1-2");
}

TEST_F(SysfsTest, ListsEveryFtdiChipWithItsTtys) {
    AddTty(AddUsbDevice("1-2", "0403", "USB <-> Serial", "A1"), "ttyUSB1");
    const auto dual = AddUsbDevice("1-1.3", "0403", "Dual RS232-HS", "");
    AddTty(dual, "ttyUSB2");
    AddTty(dual, "ttyUSB3");
    AddUsbDevice("2-1", "0403", "FT232R USB UART", "P9");  // held by no kernel driver
    AddTty(AddUsbDevice("1-1.4", "10c4", "CP2102 USB to UART", "B2"), "ttyUSB0");
    // Sorted by bus path, not in the order added. Two ttys of one chip share an entry, a missing
    // serial file gives an empty string, a chip with no tty is still listed, and the 10c4 device
    // does not appear.
    EXPECT_EQ(ListFtdiChipsInSysfs(dir.path()),
              (std::vector<FtdiChip>{
                  {"Dual RS232-HS", "", "1-1.3", "/dev/ttyUSB2, /dev/ttyUSB3"},
                  {"USB <-> Serial", "A1", "1-2", "/dev/ttyUSB1"},
                  {"FT232R USB UART", "P9", "2-1", ""},
              }));
}

TEST_F(SysfsTest, MissingTreeFindsNothing) {
    EXPECT_TRUE(ListUsbSerialPorts(dir.path() + "/none").empty());
    EXPECT_TRUE(ListFtdiChipsInSysfs(dir.path() + "/none").empty());
}

TEST(MergeChips, OneEntryPerBusPathWithTheDevicesOwnStrings) {
    const std::vector<FtdiChip> sysfs = {
        {"USB <-> Serial", "A1", "1-2", "/dev/ttyUSB1"},
        {"FT232R USB UART", "P9", "2-1", ""},
    };
    const std::vector<FtdiChip> usb = {
        {"RM 417 base", "A1", "1-2", ""},  // read from the device itself
        {"", "", "2-1", ""},               // no right to open it: its strings stay sysfs's
        {"FT230X Basic UART", "D3", "1-1", ""},
    };
    // Bus path is the key and the sort order. For 1-2 the USB product wins while the tty is kept
    // from sysfs; for 2-1 the empty USB strings overwrite nothing; 1-1, known to USB alone, is
    // added.
    EXPECT_EQ(MergeChips(sysfs, usb), (std::vector<FtdiChip>{
                                          {"FT230X Basic UART", "D3", "1-1", ""},
                                          {"RM 417 base", "A1", "1-2", "/dev/ttyUSB1"},
                                          {"FT232R USB UART", "P9", "2-1", ""},
                                      }));
}

}  // namespace
}  // namespace kestal::d2xx
