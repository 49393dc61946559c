#include "src/Backends.h"

namespace kestal::d2xx {

namespace {

constexpr Backend BackendTable[] = {
    {"usb", Argument::None, OpenUsbLink},
    {"tty", Argument::Optional, OpenTtyLink},
    {"sim", Argument::Optional, OpenSimLink},
    {"unix", Argument::Required, OpenUnixLink},
};

}  // namespace

LinkChoice ChooseLink(const char* linkVariable) {
    std::string_view text = linkVariable && *linkVariable ? linkVariable : "usb";
    std::string_view name = text, argument;
    const bool hasArgument = text.find(':') != std::string_view::npos;
    if (hasArgument) {
        name = text.substr(0, text.find(':'));
        argument = text.substr(text.find(':') + 1);
    }
    LinkChoice choice;
    for (const Backend& b : BackendTable) {
        if (b.name != name) continue;
        if (b.argument == Argument::None && hasArgument) return choice;
        if (b.argument == Argument::Required && argument.empty()) return choice;
        choice.backend = &b;
        choice.argument = argument;
    }
    return choice;
}

}  // namespace kestal::d2xx
