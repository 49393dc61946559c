// What the operator is told about the writes to protocol.pictures: a failure at once with the
// system's reason, while it lasts at most once a minute and only when more pictures were lost,
// its end with how many were not kept, and pictures dropped because the writer's queue was full.
// The events themselves go to protocol.dat whatever becomes of their pictures, and the lines say
// only that pictures are not kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "log/LogWriteWatch.h"
#include "log/PictureWriter.h"

namespace kestal {

class PictureWriteWatch {
  public:
    static constexpr std::int64_t RepeatMs = 60'000;

    // After each look at the writer (nowMs on a clock that never jumps): what to tell, if anything.
    std::optional<LogWriteNotice> Check(const PictureWriterHealth& health, const std::string& path,
                                        std::int64_t nowMs);

  private:
    bool failing_ = false;
    std::int64_t failingSinceMs_ = 0;
    std::int64_t reportedAtMs_ = 0;
    bool reported_ = false;
    std::uint64_t lostReported_ = 0;  // failed and dropped pictures, as told last
    std::uint64_t lostBefore_ = 0;    // ... before the failure began
};

}  // namespace kestal
