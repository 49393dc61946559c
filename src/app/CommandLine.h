// The console's command line, shared by the window and the headless console.
#pragma once

#include <optional>
#include <string>

namespace kestal {

struct CommandLine {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool listDevices = false;  // --list-devices: the FTDI chips the driver library sees
    std::string link;          // --link LINK, empty: KESTAL_LINK or usb
    std::string dir;           // --dir DIR, empty: the working directory
    int modules = 0;           // --modules N (1..32, headless only): the first-run answer; 0: not given
    std::string publish;       // --publish mqtt[s]://HOST[:PORT]
    std::string post;          // --post NAME
    std::string publishCa;     // --publish-ca FILE
    std::string publishUser;   // --publish-user USER
    std::string publishPasswordFile;  // --publish-password-file FILE
    bool notify = false;              // --notify: new alarms as desktop notifications
    std::string error;                // set when the arguments do not parse
};

CommandLine ParseCommandLine(int argc, char** argv);

// Applies --link: the driver library takes the backend from KESTAL_LINK.
void ApplyLinkChoice(const CommandLine& cl);

std::string UsageText(const char* program);
std::string VersionText();

// Answers a bad command line, --help and --version on the standard streams; returns the exit
// status then, or none when the console is to run.
std::optional<int> AnswerCommandLine(const CommandLine& cl, const char* argv0);

}  // namespace kestal
