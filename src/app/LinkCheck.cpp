/*
 * Finds out whether a link text can be used and words the refusal if not. LinkProblem parses the
 * form and passes a simulated station's file, if one is named, to ScenarioProblem, which checks
 * the file's type and size without opening it.
 */
#include "app/LinkCheck.h"

#include <sys/stat.h>

#include <cstdlib>

#include "text/TerminalText.h"

namespace kestal {

namespace {

constexpr std::int64_t MaxScenarioFileBytes = 1 << 20;  // what the simulated station reads
constexpr std::size_t MaxEchoedBytes = 256;             // of a link or path a message quotes

std::optional<std::string> ScenarioProblem(const std::string& file) {
    const std::string path = TerminalText(file, MaxEchoedBytes);
    struct stat st {};
    // Any stat failure, a forbidden directory included, is reported as not found. Symbolic links
    // are followed.
    if (::stat(file.c_str(), &st) != 0) return "scenario file '" + path + "' cannot be found";
    if (!S_ISREG(st.st_mode)) return "scenario file '" + path + "' is not a regular file";
    if (st.st_size > MaxScenarioFileBytes)
        return "scenario file '" + path + "' is larger than a scenario can be (1 MB)";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> LinkProblem(std::string_view link) {
    const auto form = ParseLinkForm(link);
    if (form && form->backend == LinkBackend::Sim && !form->path.empty()) return ScenarioProblem(form->path);
    if (form) return std::nullopt;
    return "malformed link '" + TerminalText(link, MaxEchoedBytes) + "'; the valid forms are " +
           std::string(LinkForms);
}

std::string ChosenLink(const std::string& commandLineLink) {
    // An empty option counts as not given, so the environment decides.
    if (!commandLineLink.empty()) return commandLineLink;
    const char* variable = std::getenv("KESTAL_LINK");
    return variable ? variable : "";
}

}  // namespace kestal
