// How the headless console's lines look where they go: on a terminal each starts with the local
// time; in the journal (which stamps its own) each carries its priority as "<N>"; anywhere else
// (a pipe, a file) the line stays as it is.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace kestal {

enum class LineSink { Plain, Terminal, Journal };

// The journal's priorities that a "<N>" prefix gives a line.
enum class LinePriority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// Journal when JOURNAL_STREAM names this descriptor's device and inode (as the service manager
// sets it for a stream connected to the journal), Terminal when it is a terminal.
LineSink DetectLineSink(int fd);

// Control characters and bytes that are not UTF-8 are shown escaped, and a line longer than
// MaxLineBytes is cut with its length.
constexpr std::size_t MaxLineBytes = 2048;
std::string FormatLine(LineSink sink, LinePriority priority, std::string_view text, std::time_t now);

}  // namespace kestal
