/*
 * Writes one formatted line per call to a file that Open empties first, with times counted from
 * startedAt.
 */
#include "tool/TraceFile.h"

namespace kestal::sim {

TraceFile::~TraceFile() {
    if (file_) std::fclose(file_);
}

bool TraceFile::Open(const std::string& path, Millis startedAt) {
    file_ = std::fopen(path.c_str(), "w");
    startedAt_ = startedAt;
    return file_ != nullptr;
}

void TraceFile::Write(Millis now, char direction, std::span<const std::uint8_t> bytes) {
    // Without a successful Open there is no file, and the call does nothing.
    if (!file_) return;
    const std::string line = TraceLine(now - startedAt_, direction, bytes);
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);  // readable while the run goes on
}

}  // namespace kestal::sim
