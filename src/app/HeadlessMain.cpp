// kestal built without the window (the sanitizer builds, or stations without a display):
// always the headless console.
#include "app/CommandLine.h"
#include "app/Headless.h"

int main(int argc, char** argv) {
    const kestal::CommandLine cl = kestal::ParseCommandLine(argc, argv);
    if (const auto status = kestal::AnswerCommandLine(cl, argv[0])) return *status;
    return kestal::RunHeadless(cl);
}
