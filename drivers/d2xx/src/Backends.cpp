/*
 * Turns the link text into a backend and the device query to open it with. ChooseLink parses the
 * text and picks a table row by the parsed enum value; ChosenDevice then replaces the caller's
 * query if the text itself selects a chip. Nothing is opened here: the caller runs the chosen
 * row's open function.
 */
#include "src/Backends.h"

#include <iterator>

namespace kestal::d2xx {

namespace {

// In the order of LinkBackend.
constexpr Backend BackendTable[] = {
    {"usb", OpenUsbLink},
    {"tty", OpenTtyLink},
    {"sim", OpenSimLink},
    {"unix", OpenUnixLink},
};
// The enum value is the table index, so Unix must stay the last enumerator and the rows must keep
// the enum's order.
static_assert(std::size(BackendTable) == static_cast<std::size_t>(LinkBackend::Unix) + 1);

}  // namespace

LinkChoice ChooseLink(const char* linkVariable) {
    LinkChoice choice;
    const auto form = ParseLinkForm(linkVariable ? linkVariable : "");
    if (!form) return choice;
    choice.backend = &BackendTable[static_cast<int>(form->backend)];
    choice.argument = form->path;
    choice.selector = form->selector;
    choice.chip = form->chip;
    return choice;
}

DeviceQuery ChosenDevice(const LinkChoice& choice, const DeviceQuery& asked) {
    DeviceQuery query;
    switch (choice.selector) {
        case ChipSelector::Asked:
            // Only here does the caller's query, index included, survive; a link such as
            // usb:serial=AB12 overrides even an open by description.
            return asked;
        case ChipSelector::Serial:
            query.by = DeviceQuery::By::Serial;
            break;
        case ChipSelector::Description:
            query.by = DeviceQuery::By::Description;
            break;
    }
    query.text = choice.chip;
    return query;
}

}  // namespace kestal::d2xx
