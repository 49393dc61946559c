/*
 * Builds the byte blobs that FunctionFS expects on ep0 and turns the event records read back from
 * there into FunctionEvent values. Both blobs begin with a magic number and a length, so each
 * builder first writes a placeholder for the length, appends the rest and calls SetLength last.
 * Multi-byte numbers are put together byte by byte, low byte first, so the result does not depend
 * on the host's byte order.
 */
#include "FunctionFs.h"

#include <linux/usb/functionfs.h>

namespace kestal::guest {

namespace {

void Le16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Le16(out, static_cast<std::uint16_t>(v));
    Le16(out, static_cast<std::uint16_t>(v >> 16));
}

// Overwrites bytes 4 to 7, just after the magic, with the size of the whole blob. It must run
// after the last append: the descriptors come to 16 + 9 + 7 + 7 = 39 bytes, the strings to 16.
void SetLength(std::vector<std::uint8_t>& out) {
    const auto n = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
}

void Endpoint(std::vector<std::uint8_t>& out, std::uint8_t address) {
    out.insert(out.end(), {7, 0x05, address, 0x02 /* bulk */});
    Le16(out, BulkPacketBytes);
    out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> Ft232Descriptors() {
    std::vector<std::uint8_t> out;
    Le32(out, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    Le32(out, 0);
    Le32(out, FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_ALL_CTRL_RECIP);
    Le32(out, 3);  // full-speed descriptors: the interface and its two endpoints
    out.insert(out.end(), {9, 0x04, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0});
    Endpoint(out, 0x81);
    Endpoint(out, 0x02);
    SetLength(out);
    return out;
}

std::vector<std::uint8_t> NoStrings() {
    std::vector<std::uint8_t> out;
    Le32(out, FUNCTIONFS_STRINGS_MAGIC);
    Le32(out, 0);
    Le32(out, 0);  // strings
    Le32(out, 0);  // languages
    SetLength(out);
    return out;
}

// Byte 8 holds the event type; the eight bytes before it are the setup packet, which is decoded
// for a Setup event alone. An unknown type keeps the default kind, Other.
FunctionEvent DecodeEvent(const std::uint8_t* b) {
    auto le16 = [&](int at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); };
    FunctionEvent e;
    switch (b[8]) {
        case FUNCTIONFS_BIND:
            e.kind = EventKind::Bind;
            break;
        case FUNCTIONFS_UNBIND:
            e.kind = EventKind::Unbind;
            break;
        case FUNCTIONFS_ENABLE:
            e.kind = EventKind::Enable;
            break;
        case FUNCTIONFS_DISABLE:
            e.kind = EventKind::Disable;
            break;
        case FUNCTIONFS_SUSPEND:
            e.kind = EventKind::Suspend;
            break;
        case FUNCTIONFS_RESUME:
            e.kind = EventKind::Resume;
            break;
        case FUNCTIONFS_SETUP:
            e.kind = EventKind::Setup;
            e.setup = {b[0], b[1], le16(2), le16(4), le16(6)};
            break;
        default:
            break;
    }
    return e;
}

}  // namespace kestal::guest
