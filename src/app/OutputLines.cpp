#include "app/OutputLines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kestal {

LineSink DetectLineSink(int fd) {
    struct stat st {};
    if (const char* stream = std::getenv("JOURNAL_STREAM"); stream && ::fstat(fd, &st) == 0) {
        const std::string own = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
        if (own == stream) return LineSink::Journal;
    }
    return ::isatty(fd) ? LineSink::Terminal : LineSink::Plain;
}

std::string FormatLine(LineSink sink, LinePriority priority, std::string_view text, std::time_t now) {
    switch (sink) {
        case LineSink::Journal:
            return "<" + std::to_string(static_cast<int>(priority)) + ">" + std::string(text);
        case LineSink::Terminal: {
            std::tm local{};
            char stamp[32] = "";
            if (::localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
            return stamp + std::string(text);
        }
        case LineSink::Plain:
            break;
    }
    return std::string(text);
}

}  // namespace kestal
