// The chip listing through the driver library's C interface: a scripted library with two chips,
// one without the function, none at all, and the real library; and the table an operator reads.
#include "link/ChipListing.h"

#include <gtest/gtest.h>

namespace kestal {
namespace {

TEST(ListChips, TakesEveryFieldFromTheLibrary) {
    const ChipListing listing = ListChips({"/nonexistent/libkestal-d2xx.so", FAKE_D2XX_PATH});
    ASSERT_TRUE(listing.listed) << listing.problem;
    ASSERT_EQ(listing.chips.size(), 2u);
    EXPECT_EQ(listing.chips[0].description, "USB <-> Serial");
    EXPECT_EQ(listing.chips[0].serial, "FT4XK2QA");
    EXPECT_EQ(listing.chips[0].busPath, "1-1.2");
    EXPECT_EQ(listing.chips[0].ttys, "/dev/ttyUSB0");
    EXPECT_EQ(listing.chips[1].description, "Dual RS232-HS");
    EXPECT_EQ(listing.chips[1].serial, "");
}

TEST(ListChips, SaysWhyWhenTheLibraryCannotList) {
    const ChipListing withoutFunction = ListChips({FAKE_D2XX_NOSTATUS_PATH});
    EXPECT_FALSE(withoutFunction.listed);
    EXPECT_NE(withoutFunction.problem.find("cannot list chips"), std::string::npos);
    const ChipListing none = ListChips({"/nonexistent/libkestal-d2xx.so"});
    EXPECT_FALSE(none.listed);
    EXPECT_NE(none.problem.find("cannot be loaded"), std::string::npos);
}

TEST(ListChips, TheDriverLibraryExportsTheList) {
    const ChipListing listing = ListChips({KESTAL_D2XX_PATH});
    EXPECT_TRUE(listing.listed) << listing.problem;
}

TEST(ChipTable, AlignsTheColumnsAndMarksWhatIsUnknown) {
    const std::string table = ChipTable({{"USB <-> Serial", "FT4XK2QA", "1-1.2", "/dev/ttyUSB0"},
                                         {"Dual RS232-HS", "", "3-4", "/dev/ttyUSB1, /dev/ttyUSB2"}});
    EXPECT_TRUE(
        table.starts_with("DESCRIPTION     SERIAL    BUS PATH  TTY\n"
                          "USB <-> Serial  FT4XK2QA  1-1.2     /dev/ttyUSB0\n"
                          "Dual RS232-HS   -         3-4       /dev/ttyUSB1, /dev/ttyUSB2\n"))
        << table;
    EXPECT_NE(table.find("usb:serial=SERIAL"), std::string::npos);
    EXPECT_EQ(ChipTable({}), "No FTDI chip found.\n");
    // A device's strings are its maker's: no escape sequence of theirs reaches the terminal.
    const std::string hostile = ChipTable({{"\x1b[2JUSB", "A\n1", "1-1", ""}});
    EXPECT_EQ(hostile.find('\x1b'), std::string::npos);
    EXPECT_NE(hostile.find("\\e[2JUSB     A\\n1    1-1       -\n"), std::string::npos) << hostile;
}

}  // namespace
}  // namespace kestal
