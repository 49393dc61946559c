/*
 * Builds the short texts programs print about themselves; only the error text is escaped, while
 * program names go in as given.
 */
#include "cli/ProgramText.h"

#include "text/TerminalText.h"

namespace kestal::cli {

std::string ProgramName(const char* argv0, std::string_view fallback) {
    const std::string_view path = argv0 ? argv0 : "";
    // Without a slash, npos + 1 wraps to 0 and the whole word is kept. "bin/" leaves nothing, so
    // fallback is used.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    return std::string(name.empty() ? fallback : name);
}

std::string VersionText(std::string_view program, std::string_view version) {
    return std::string(program) + " " + std::string(version) + "\n";
}

std::string UsageErrorText(std::string_view program, std::string_view error) {
    const std::string name(program);
    return name + ": " + TerminalText(error) + "\nTry '" + name + " --help' for more information.\n";
}

}  // namespace kestal::cli
