// Text from outside (a file, the environment, the command line) as it may be shown on a terminal
// or written to the journal: control characters and bytes that are not UTF-8 are shown escaped,
// so that no file can drive the operator's terminal, and a long value is cut with its length.
// Standard library only: the console, its tools, the driver library and the simulator share it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestal {

inline constexpr std::size_t NoTextLimit = static_cast<std::size_t>(-1);

// Tab, line feed, carriage return and escape as \t \n \r \e; other C0 controls and DEL as \xNN;
// C1 controls and the bidirectional overrides as \uNNNN; each byte that is not part of a valid
// UTF-8 sequence as \xNN. A backslash stays as it is, so escaping twice changes nothing. When
// the shown text would pass limit bytes it is cut there, at a character, and "... (N bytes)"
// tells the length of the whole value.
std::string TerminalText(std::string_view text, std::size_t limit = NoTextLimit);

}  // namespace kestal
