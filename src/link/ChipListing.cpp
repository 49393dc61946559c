/*
 * Finds the connected chips through a driver library loaded at run time, and lays them out as text
 * for an operator. ListChips goes from loading to symbol lookup to two calls of the same function,
 * one for the count and one for the data. A failure at any step returns early with a problem text
 * and listed still false. ChipTable takes the rows afterwards and alone does the escaping, so the
 * strings in a ChipRow are raw.
 */
#include "link/ChipListing.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "kestal/chips.h"
#include "text/TerminalText.h"

namespace kestal {

namespace {

constexpr DWORD MostChips = 256;  // far more adapters than a machine has ports

// Stops at the first NUL or at the end of the array, so a field filled to its last byte needs no
// terminator.
std::string Field(const char* text, std::size_t size) {
    return std::string(text, strnlen(text, size));
}

}  // namespace

ChipListing ListChips(const std::vector<std::string>& libraryCandidates) {
    ChipListing listing;
    void* library = nullptr;
    for (const std::string& candidate : libraryCandidates) {
        library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library) break;
    }
    if (!library) {
        listing.problem = "the driver library libkestal-d2xx.so cannot be loaded";
        return listing;
    }
    // Left loaded: the console never unloads its driver library.
    const auto list = reinterpret_cast<Kestal_ListChips_Func>(dlsym(library, "Kestal_ListChips"));
    if (!list) {
        listing.problem = "this driver library cannot list chips (FTDI's own library has no such function)";
        return listing;
    }
    DWORD count = 0;
    if (list(nullptr, 0, &count) != FT_OK) {
        listing.problem = "the driver library could not list the chips";
        return listing;
    }
    // With a count of 0 the vector is empty and the second call is skipped; the listing then
    // succeeds with no rows.
    std::vector<KESTAL_CHIP> chips(std::min(count, MostChips));
    // A chip plugged in between the two calls is left for the next listing.
    if (!chips.empty() && list(chips.data(), static_cast<DWORD>(chips.size()), &count) != FT_OK) {
        listing.problem = "the driver library could not list the chips";
        return listing;
    }
    // The second call may change count. With 3 slots, a count of 2 drops the last one, and a count
    // of 4 keeps 3.
    chips.resize(std::min<std::size_t>(chips.size(), count));
    for (const KESTAL_CHIP& c : chips) {
        listing.chips.push_back({Field(c.description, sizeof c.description), Field(c.serial, sizeof c.serial),
                                 Field(c.busPath, sizeof c.busPath), Field(c.ttys, sizeof c.ttys)});
    }
    listing.listed = true;
    return listing;
}

std::string ChipTable(const std::vector<ChipRow>& chips) {
    if (chips.empty()) return "No FTDI chip found.\n";
    using Row = std::array<std::string, 4>;
    std::vector<Row> rows = {{"DESCRIPTION", "SERIAL", "BUS PATH", "TTY"}};
    // The strings come from the devices: shown escaped, so that no adapter can drive the terminal.
    for (const ChipRow& c : chips)
        rows.push_back({TerminalText(c.description), TerminalText(c.serial), TerminalText(c.busPath),
                        TerminalText(c.ttys)});
    std::array<std::size_t, 4> width{};
    for (Row& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i].empty()) row[i] = "-";
            // Measured after escaping and after the dash is put in, so no cell is wider than its
            // column and the subtraction below cannot wrap.
            width[i] = std::max(width[i], row[i].size());
        }
    }
    std::string text;
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // Pads to the column width plus a gap of two: a 4-character cell under DESCRIPTION
            // (11) gets 9 spaces. The last column gets none.
            if (i + 1 < row.size()) line += std::string(width[i] - row[i].size() + 2, ' ');
        }
        text += line + "\n";
    }
    return text +
           "Choose one with --link usb:serial=SERIAL or usb:description=DESCRIPTION (through libftdi),\n"
           "or tty:serial=SERIAL, tty:description=DESCRIPTION or tty:TTY (through the kernel's driver).\n";
}

}  // namespace kestal
