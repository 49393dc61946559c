#include "app/CommandLine.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "app/LinkCheck.h"
#include "app/Publishing.h"
#include "link/CFTDI.h"
#include "link/ChipListing.h"
#include "text/TerminalText.h"

namespace kestal {

namespace {

// The options that take a text: "--name VALUE" or "--name=VALUE".
struct TextOption {
    std::string_view name;
    std::string CommandLine::*field;
};
constexpr TextOption TextOptions[] = {
    {"--link", &CommandLine::link},
    {"--dir", &CommandLine::dir},
    {"--publish", &CommandLine::publish},
    {"--post", &CommandLine::post},
    {"--publish-ca", &CommandLine::publishCa},
    {"--publish-user", &CommandLine::publishUser},
    {"--publish-password-file", &CommandLine::publishPasswordFile},
};

// Takes argv[i] when it is one of TextOptions; false when it is none of them.
bool TakeTextOption(CommandLine& cl, int argc, char** argv, int& i) {
    const std::string_view arg = argv[i];
    for (const TextOption& o : TextOptions) {
        if (arg == o.name) {
            if (i + 1 >= argc) {
                cl.error = "option '" + std::string(o.name) + "' needs an argument";
                return true;
            }
            cl.*o.field = argv[++i];
            return true;
        }
        if (arg.size() > o.name.size() && arg.starts_with(o.name) && arg[o.name.size()] == '=') {
            cl.*o.field = std::string(arg.substr(o.name.size() + 1));
            return true;
        }
    }
    return false;
}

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
        } else if (arg == "--list-devices") {
            cl.listDevices = true;
        } else if (arg == "--notify") {
            cl.notify = true;
        } else if (TakeTextOption(cl, argc, argv, i)) {
            if (!cl.error.empty()) break;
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
    if (cl.error.empty() && cl.notify && cl.headless)
        cl.error = "option '--notify' is for the window: the headless console has no desktop to tell";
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
           " [--headless [--modules N] | --notify] [--link LINK] [--dir DIR]\n"
           "       [--publish mqtt[s]://HOST[:PORT] [--post NAME] [--publish-ca FILE]\n"
           "        [--publish-user USER --publish-password-file FILE]]\n"
           "       " +
           program +
           " --list-devices\n"
           "Operator console of the RM 417 multi-zone radio-monitoring system.\n"
           "\n"
           "  --headless     run without a window: poll, detect, log and print events\n"
           "  --modules N    with --headless: watch N modules (1 to 32), the answer to the\n"
           "                 first-run question (the launch scan then finds them)\n"
           "  --notify       tell each new alarm on the desktop as a notification (at most one\n"
           "                 every 10 s, the alarms between gathered); a click brings its panel\n"
           "                 forward; off by default\n"
           "  --link LINK    how to reach the base station: usb (default), usb:serial=TEXT,\n"
           "                 usb:description=TEXT, tty, tty:serial=TEXT, tty:description=TEXT,\n"
           "                 tty:PATH, sim, sim:SCENARIO-FILE, unix:PATH (also from KESTAL_LINK)\n"
           "  --dir DIR      keep current.cfg and protocol.dat in DIR, made when missing;\n"
           "                 $XDG_DATA_HOME/kestal is the user's data folder, as the menu uses\n"
           "  --publish URL  publish events and health to an MQTT broker, mqtt://HOST[:PORT]\n"
           "                 or mqtts://HOST[:PORT] (also KESTAL_PUBLISH); off by default\n"
           "  --post NAME    the post's name in the topics (default: the host name)\n"
           "  --publish-ca FILE  the CA certificate an mqtts:// broker is checked against\n"
           "  --publish-user USER, --publish-password-file FILE\n"
           "                 the broker's credentials; the password only from a file\n"
           "  --list-devices list the FTDI chips that can be chosen, and exit\n"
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
    if (cl.listDevices) {
        const ChipListing listing = ListChips(ProgramDriverLibraryCandidates());
        if (!listing.listed) {
            std::cerr << program << ": " << TerminalText(listing.problem) << "\n";
            return 1;
        }
        std::cout << ChipTable(listing.chips);
        return 0;
    }
    if (const PublishingChoice publishing =
            ChoosePublishing(cl, [](const char* name) { return std::getenv(name); });
        !publishing.error.empty()) {
        std::cerr << program << ": " << publishing.error << "\n";
        return 2;
    }
    if (const auto problem = LinkProblem(ChosenLink(cl.link))) {
        std::cerr << program << ": " << TerminalText(*problem) << "\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace kestal
