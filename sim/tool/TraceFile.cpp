#include "tool/TraceFile.h"

#include <algorithm>

namespace kestal::sim {

std::string TraceLine(Millis sinceStart, char direction, std::span<const std::uint8_t> bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string line = std::to_string(sinceStart);
    line += ' ';
    line += direction;
    line += ' ';
    const std::size_t shown = std::min(bytes.size(), TracedBlockBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i) line += ' ';
        line += hex[bytes[i] >> 4];
        line += hex[bytes[i] & 15];
    }
    return line;
}

TraceFile::~TraceFile() {
    if (file_) std::fclose(file_);
}

bool TraceFile::Open(const std::string& path, Millis startedAt) {
    file_ = std::fopen(path.c_str(), "w");
    startedAt_ = startedAt;
    return file_ != nullptr;
}

void TraceFile::Write(Millis now, char direction, std::span<const std::uint8_t> bytes) {
    if (!file_) return;
    const std::string line = TraceLine(now - startedAt_, direction, bytes);
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);  // readable while the run goes on
}

}  // namespace kestal::sim
