// One open device behind the D2XX handle, whatever carries it. Every backend provides these
// operations; BufferedLink gives the ones that keep their own receive buffer shared defaults.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kestal/d2xx.h"

namespace kestal::d2xx {

// Which device the caller asked for.
struct DeviceQuery {
    enum class By { Index, Description, Serial };
    By by = By::Description;
    std::string text;  // description or serial number
    int index = 0;
};

class Link {
  public:
    virtual ~Link() = default;
    // Sends all of `count` bytes unless the device fails or stays busy past the write limit.
    virtual FT_STATUS Write(const std::uint8_t* data, DWORD count, DWORD& written) = 0;
    // Returns `count` bytes, or fewer when they do not arrive within the read limit.
    virtual FT_STATUS Read(std::uint8_t* data, DWORD count, DWORD& received) = 0;
    virtual FT_STATUS QueueStatus(DWORD& rxCount, DWORD& txCount) = 0;
    virtual FT_STATUS Purge(bool rx, bool tx) = 0;
};

// Opens the device that `query` names on a backend; `argument` is what followed the backend's name
// in KESTAL_LINK (a path, a scenario file), possibly empty.
using OpenLink = FT_STATUS (*)(const std::string& argument, const DeviceQuery& query,
                               std::unique_ptr<Link>& link);

// The description the base station's chip carries, and the one the simulated chips answer to.
inline constexpr const char* StationDescription = "USB <-> Serial";

}  // namespace kestal::d2xx
