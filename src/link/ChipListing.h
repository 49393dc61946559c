// The FTDI chips the driver library can see, for an operator choosing one (kestal --list-devices).
#pragma once

#include <string>
#include <vector>

namespace kestal {

struct ChipRow {
    std::string description, serial, busPath, ttys;
};

struct ChipListing {
    bool listed = false;  // false: the library did not load or cannot list chips (problem says why)
    std::vector<ChipRow> chips;
    std::string problem;
};

// Asks the first of `libraryCandidates` that loads (DriverLibraryCandidates of CFTDI.h).
ChipListing ListChips(const std::vector<std::string>& libraryCandidates);

// The chips as a table with a header, one line each, and how to choose one; or a line saying
// that there is none.
std::string ChipTable(const std::vector<ChipRow>& chips);

}  // namespace kestal
