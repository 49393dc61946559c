/*
 * Turns the program's arguments into a CommandLine record and answers those that end the start
 * early. ParseCommandLine fills the record, or its error text when the arguments make no sense;
 * AnswerCommandLine then reads that record, prints to the standard streams and gives an exit
 * status, or none when the start is to go on. ApplyLinkChoice carries the chosen link over into
 * the process environment. Errors travel as text in the record, so a caller has to look at it
 * before using the other fields.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "app/LinkCheck.h"
#include "app/Publishing.h"
#include "cli/OptionParser.h"
#include "cli/ProgramText.h"
#include "link/CFTDI.h"
#include "link/ChipListing.h"
#include "settings/SettingsBlock.h"
#include "text/TerminalText.h"

namespace kestal {

CommandLine ParseCommandLine(int argc, char** argv) {
    // The range is spelled out here while the check below uses MaxModules, so the two have to
    // change together.
    constexpr const char* ModulesError = "option '--modules' takes a number of modules from 1 to 32";
    CommandLine cl;
    // Kept as optional text so that a missing option differs from a bad value: without it
    // cl.modules stays 0, while a given 0 is refused.
    std::optional<std::string> modules;
    cli::OptionParser parser;
    parser.Flag("--headless", cl.headless);
    parser.Flag("--help,-h", cl.help);
    parser.Flag("--version", cl.version);
    parser.Flag("--list-devices", cl.listDevices);
    parser.Flag("--notify", cl.notify);
    parser.Text("--link", cl.link);
    parser.Text("--dir", cl.dir);
    parser.Text("--modules", modules, ModulesError);
    parser.Text("--publish", cl.publish);
    parser.Text("--post", cl.post);
    parser.Text("--publish-ca", cl.publishCa);
    parser.Text("--publish-user", cl.publishUser);
    parser.Text("--publish-password-file", cl.publishPasswordFile);
    // The program name is skipped, but with argc 0 the offset is 0 too, which leaves an empty list
    // instead of a range that starts past its end.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    cl.error = parser.Parse(args);
    if (!cl.error.empty()) return cl;
    if (modules) {
        const auto n = cli::WholeNumber(*modules, 1, MaxModules);
        if (!n) {
            cl.error = ModulesError;
            return cl;
        }
        cl.modules = static_cast<int>(*n);
    }
    // These options parse well one by one but not together, so they are checked last. With
    // --headless --notify --modules 4 the first message is given; --modules 4 alone gets the
    // second.
    if (cl.notify && cl.headless)
        cl.error = "option '--notify' is for the window: the headless console has no desktop to tell";
    else if (cl.modules != 0 && !cl.headless)
        cl.error =
            "option '--modules' is for the headless console (--headless); the window asks at the first start";
    return cl;
}

// The 1 makes the option win over a KESTAL_LINK already set; an empty link leaves the variable as
// it was. Since setenv changes the whole process's environment, call this before other threads may
// read it.
void ApplyLinkChoice(const CommandLine& cl) {
    if (!cl.link.empty()) ::setenv("KESTAL_LINK", cl.link.c_str(), 1);
}

// The name is put in twice, once for each usage form, and must not be null. Limits and defaults in
// the text are typed by hand, so a change to an option needs a change here too.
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
    return cli::VersionText("kestal", "2.51");
}

// The order of the checks decides which answer wins: an error comes before --help, and --help
// before --version. Status 2 means the arguments or settings cannot be used, 1 that the chips
// could not be listed, 0 that the request was answered.
std::optional<int> AnswerCommandLine(const CommandLine& cl, const char* argv0) {
    const std::string program = cli::ProgramName(argv0, "kestal");
    if (!cl.error.empty()) {
        std::cerr << cli::UsageErrorText(program, cl.error);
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
    // Comes before the publishing and link checks, so the chips can be listed even when the chosen
    // link is wrong.
    if (cl.listDevices) {
        const ChipListing listing = ListChips(ProgramDriverLibraryCandidates());
        if (!listing.listed) {
            std::cerr << program << ": " << TerminalText(listing.problem) << "\n";
            return 1;
        }
        std::cout << ChipTable(listing.chips);
        return 0;
    }
    // The choice is made here just to find an error before the console starts; its result goes out
    // of scope after the test. The lambda hands in the environment lookup.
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
