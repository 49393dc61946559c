#include "app/CommandLine.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "app/LinkCheck.h"
#include "text/TerminalText.h"

namespace kestal {

namespace {

constexpr const char* ModulesError = "option '--modules' takes a number of modules from 1 to 32";

// --modules N: 1..32, digits only; 0 when it is anything else.
int ParseModules(std::string_view text) {
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < 1 || n > 32) return 0;
    return n;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--version") {
            cl.version = true;
        } else if (arg == "--link") {
            if (i + 1 >= argc) {
                cl.error = "option '--link' needs an argument";
                break;
            }
            cl.link = argv[++i];
        } else if (arg.starts_with("--link=")) {
            cl.link = std::string(arg.substr(7));
        } else if (arg == "--dir") {
            if (i + 1 >= argc) {
                cl.error = "option '--dir' needs an argument";
                break;
            }
            cl.dir = argv[++i];
        } else if (arg.starts_with("--dir=")) {
            cl.dir = std::string(arg.substr(6));
        } else if (arg == "--modules" || arg.starts_with("--modules=")) {
            const bool inline_ = arg != "--modules";
            if (!inline_ && i + 1 >= argc) {
                cl.error = ModulesError;
                break;
            }
            cl.modules = ParseModules(inline_ ? arg.substr(10) : std::string_view(argv[++i]));
            if (cl.modules == 0) {
                cl.error = ModulesError;
                break;
            }
        } else {
            cl.error = "unknown argument '" + std::string(arg) + "'";
            break;
        }
    }
    if (cl.error.empty() && cl.modules != 0 && !cl.headless)
        cl.error =
            "option '--modules' is for the headless console (--headless); the window asks at the first start";
    return cl;
}

void ApplyLinkChoice(const CommandLine& cl) {
    if (!cl.link.empty()) ::setenv("KESTAL_LINK", cl.link.c_str(), 1);
}

std::string UsageText(const char* program) {
    return std::string("Usage: ") + program +
           " [--headless [--modules N]] [--link LINK] [--dir DIR]\n"
           "Operator console of the RM 417 multi-zone radio-monitoring system.\n"
           "\n"
           "  --headless     run without a window: poll, detect, log and print events\n"
           "  --modules N    with --headless: watch N modules (1 to 32), the answer to the\n"
           "                 first-run question (the launch scan then finds them)\n"
           "  --link LINK    how to reach the base station: usb (default), tty, tty:PATH,\n"
           "                 sim, sim:SCENARIO-FILE, unix:PATH (also from KESTAL_LINK)\n"
           "  --dir DIR      keep current.cfg and protocol.dat in DIR, made when missing;\n"
           "                 $XDG_DATA_HOME/kestal is the user's data folder, as the menu uses\n"
           "  --help         show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Without --dir, current.cfg and protocol.dat are kept in the working directory.\n";
}

std::string VersionText() {
    return "kestal 2.51\n";
}

std::string ProgramName(const char* argv0) {
    const std::string_view path = argv0 ? argv0 : "";
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    return std::string(name.empty() ? "kestal" : name);
}

std::optional<int> AnswerCommandLine(const CommandLine& cl, const char* argv0) {
    const std::string program = ProgramName(argv0);
    if (!cl.error.empty()) {
        std::cerr << program << ": " << TerminalText(cl.error) << "\nTry '" << program
                  << " --help' for more information.\n";
        return 2;
    }
    if (cl.help) {
        std::cout << UsageText(program.c_str());
        return 0;
    }
    if (cl.version) {
        std::cout << VersionText();
        return 0;
    }
    if (const auto problem = LinkProblem(ChosenLink(cl.link))) {
        std::cerr << program << ": " << TerminalText(*problem) << "\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace kestal
