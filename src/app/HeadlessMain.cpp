// kestal built without the window (the sanitizer builds, or stations without a display):
// always the headless console.
#include <iostream>

#include "app/CommandLine.h"
#include "app/Headless.h"

int main(int argc, char** argv) {
    const kestal::CommandLine cl = kestal::ParseCommandLine(argc, argv);
    if (!cl.error.empty()) {
        std::cerr << argv[0] << ": " << cl.error << "\n" << kestal::UsageText(argv[0]);
        return 2;
    }
    if (cl.help) {
        std::cout << kestal::UsageText(argv[0]);
        return 0;
    }
    if (cl.version) {
        std::cout << kestal::VersionText();
        return 0;
    }
    return kestal::RunHeadless(cl);
}
