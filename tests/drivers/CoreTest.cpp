// The driver's inner parts: which backend a link names, and finding adapters in sysfs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "backends/tty/SysfsLookup.h"
#include "drivers/DriverHelpers.h"
#include "src/Backends.h"

namespace kestal::d2xx {
namespace {

struct LinkCase {
    const char* variable;  // nullptr: unset
    const char* backend;   // nullptr: none
    const char* argument;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << (c.variable ? c.variable : "(unset)");
}

class LinkChoiceTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkChoiceTest, NamesTheBackend) {
    const LinkChoice choice = ChooseLink(GetParam().variable);
    if (!GetParam().backend) {
        EXPECT_EQ(choice.backend, nullptr);
        return;
    }
    ASSERT_NE(choice.backend, nullptr);
    EXPECT_EQ(choice.backend->name, GetParam().backend);
    EXPECT_EQ(choice.argument, GetParam().argument);
}

INSTANTIATE_TEST_SUITE_P(Driver, LinkChoiceTest,
                         ::testing::Values(LinkCase{nullptr, "usb", ""}, LinkCase{"", "usb", ""},
                                           LinkCase{"usb", "usb", ""}, LinkCase{"tty", "tty", ""},
                                           LinkCase{"tty:/dev/ttyUSB3", "tty", "/dev/ttyUSB3"},
                                           LinkCase{"sim", "sim", ""},
                                           LinkCase{"sim:/tmp/a:b.txt", "sim", "/tmp/a:b.txt"},
                                           LinkCase{"unix:/run/k.sock", "unix", "/run/k.sock"},
                                           LinkCase{"unix", nullptr, ""}, LinkCase{"unix:", nullptr, ""},
                                           LinkCase{"usb:1", nullptr, ""}, LinkCase{"serial", nullptr, ""},
                                           LinkCase{"SIM", nullptr, ""}, LinkCase{":sim", nullptr, ""}));

// A small sysfs: two USB adapters and a tty that is not on USB.
class SysfsTest : public ::testing::Test {
  protected:
    void AddUsbTty(const std::string& name, const std::string& vendor, const std::string& product,
                   const std::string& serial) {
        namespace fs = std::filesystem;
        const fs::path device = fs::path(dir.path()) / "devices/pci0/usb1" / ("1-" + name);
        const fs::path port = device / (name + "-1.0") / name;
        fs::create_directories(port);
        std::ofstream(device / "idVendor") << vendor << "\n";
        std::ofstream(device / "product") << product << "\n";
        std::ofstream(device / "serial") << serial << "\n";
        fs::create_directories(fs::path(dir.path()) / "class/tty" / name);
        fs::create_directory_symlink(port, fs::path(dir.path()) / "class/tty" / name / "device");
    }
    test::TempDir dir;
};

TEST_F(SysfsTest, FindsUsbSerialPortsWithTheirStrings) {
    AddUsbTty("ttyUSB1", "0403", "USB <-> Serial", "A1");
    AddUsbTty("ttyUSB0", "10c4", "CP2102 USB to UART", "B2");
    std::filesystem::create_directories(std::filesystem::path(dir.path()) / "class/tty/ttyS0");
    const auto ports = ListUsbSerialPorts(dir.path());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].devicePath, "/dev/ttyUSB0");
    EXPECT_EQ(ports[1].devicePath, "/dev/ttyUSB1");
    EXPECT_EQ(ports[1].vendorId, "0403");
    EXPECT_EQ(ports[1].product, "USB <-> Serial");
    EXPECT_EQ(ports[1].serial, "A1");
}

TEST_F(SysfsTest, MissingTreeFindsNothing) {
    EXPECT_TRUE(ListUsbSerialPorts(dir.path() + "/none").empty());
}

}  // namespace
}  // namespace kestal::d2xx
