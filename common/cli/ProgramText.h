// What every program of the console says the same way: the name it goes by, its version line
// and the answer to a wrong command line.
#pragma once

#include <string>
#include <string_view>

namespace kestal::cli {

// The file name argv0 names, without the path the program was started by; fallback when empty.
std::string ProgramName(const char* argv0, std::string_view fallback);

// "kestal-log 2.5.1\n"
std::string VersionText(std::string_view program, std::string_view version);

// The reason, in one line with anything from outside shown escaped, and where to read more:
// "kestal-log: unknown argument '--x'\nTry 'kestal-log --help' for more information.\n"
std::string UsageErrorText(std::string_view program, std::string_view error);

}  // namespace kestal::cli
