// How the headless console's lines look where they go: each starts with the local time,
// "YYYY-MM-DD HH:MM:SS " (20 bytes, then the line as it always reads), on a terminal, through a
// pipe and in a file; in the journal, which stamps its own, each carries its priority as "<N>".
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace kestal {

enum class LineSink { Timed, Journal };

// The journal's priorities that a "<N>" prefix gives a line.
enum class LinePriority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// Journal when JOURNAL_STREAM names this descriptor's device and inode (as the service manager
// sets it for a stream connected to the journal), Timed anywhere else.
LineSink DetectLineSink(int fd);

// Control characters and bytes that are not UTF-8 are shown escaped, and a line longer than
// MaxLineBytes is cut with its length.
constexpr std::size_t MaxLineBytes = 2048;
constexpr std::size_t TimePrefixBytes = 20;
std::string FormatLine(LineSink sink, LinePriority priority, std::string_view text, std::time_t now);

}  // namespace kestal
