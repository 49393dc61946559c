#include "app/OutputLines.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "text/TerminalText.h"

namespace kestal {

LineSink DetectLineSink(int fd) {
    struct stat st {};
    if (const char* stream = std::getenv("JOURNAL_STREAM"); stream && ::fstat(fd, &st) == 0) {
        const std::string own = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
        if (own == stream) return LineSink::Journal;
    }
    return LineSink::Timed;
}

std::string FormatLine(LineSink sink, LinePriority priority, std::string_view raw, std::time_t now) {
    // Names and paths from outside reach these lines: none may act on a terminal or split a line.
    const std::string text = TerminalText(raw, MaxLineBytes);
    switch (sink) {
        case LineSink::Journal:
            return "<" + std::to_string(static_cast<int>(priority)) + ">" + text;
        case LineSink::Timed:
            break;
    }
    // A clock beyond what the form can show still gives a prefix of the fixed width.
    std::tm local{};
    char stamp[32];
    if (!::localtime_r(&now, &local) ||
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local) != TimePrefixBytes)
        std::strcpy(stamp, "0000-00-00 00:00:00 ");
    return stamp + text;
}

}  // namespace kestal
