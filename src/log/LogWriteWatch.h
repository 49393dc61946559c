// What the operator is told about the writes to protocol.dat: a failure at once and then at most
// once a minute while it lasts, its end with what was written late, and the new records lost
// because the buffer was full. A recorder that cannot write its log must say so long before
// anyone reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "log/EventLog.h"

namespace kestal {

struct LogWriteNotice {
    std::string text;
    bool resolved = false;  // writing works again: a notice, not an error
};

class LogWriteWatch {
  public:
    static constexpr std::int64_t RepeatMs = 60'000;

    // After each attempt to write (nowMs on a clock that never jumps): what to tell, if anything.
    std::optional<LogWriteNotice> Check(const LogWriteHealth& health, const std::string& path,
                                        std::int64_t nowMs);

  private:
    bool failing_ = false;
    std::int64_t failingSinceMs_ = 0;
    std::int64_t reportedAtMs_ = 0;
    std::uint32_t droppedReported_ = 0;
    std::uint32_t droppedBefore_ = 0;  // before the failure began
};

}  // namespace kestal
