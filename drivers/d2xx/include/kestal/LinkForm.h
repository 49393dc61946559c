// The forms of LINK (`kestal --link LINK`, the environment variable KESTAL_LINK) that
// libkestal-d2xx.so opens. The console refuses a malformed form before it starts and the library
// opens what a well-formed one names, both through this one parser, so that they cannot disagree.
// Standard library only: the console and the driver library both include it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestal {

inline constexpr std::string_view LinkForms =
    "usb, usb:serial=TEXT, usb:description=TEXT, tty, tty:serial=TEXT, tty:description=TEXT, tty:PATH, "
    "sim, sim:SCENARIO-FILE, unix:PATH";

enum class LinkBackend { Usb, Tty, Sim, Unix };

// Which FTDI chip a usb or tty link opens.
enum class ChipSelector {
    Asked,        // the one the caller asks for (the console: description "USB <-> Serial")
    Serial,       // the one with this serial number
    Description,  // the one with this USB product description
};

struct LinkForm {
    LinkBackend backend = LinkBackend::Usb;
    ChipSelector selector = ChipSelector::Asked;
    std::string chip;  // the serial number or description of the selector
    std::string path;  // tty:PATH, sim:SCENARIO-FILE, unix:PATH
};

namespace linkform {

inline std::optional<LinkForm> ChipForm(LinkBackend backend, std::string_view rest) {
    constexpr std::string_view serial = "serial=", description = "description=";
    LinkForm form;
    form.backend = backend;
    if (rest.starts_with(serial)) {
        form.selector = ChipSelector::Serial;
        form.chip = rest.substr(serial.size());
    } else if (rest.starts_with(description)) {
        form.selector = ChipSelector::Description;
        form.chip = rest.substr(description.size());
    } else {
        return std::nullopt;
    }
    if (form.chip.empty()) return std::nullopt;
    return form;
}

inline LinkForm PathForm(LinkBackend backend, std::string_view path) {
    LinkForm form;
    form.backend = backend;
    form.path = path;
    return form;
}

}  // namespace linkform

// The form `text` takes, or none when it is malformed. Unset or empty is usb. After "tty:" a
// text that begins with "serial=" or "description=" chooses a chip; any other is a device path
// (a file named so is reached as "tty:./serial=...").
inline std::optional<LinkForm> ParseLinkForm(std::string_view text) {
    using namespace linkform;
    if (text.empty() || text == "usb") return LinkForm{};
    if (text == "tty") return PathForm(LinkBackend::Tty, "");
    if (text == "sim") return PathForm(LinkBackend::Sim, "");
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon + 1 == text.size()) return std::nullopt;
    const std::string_view name = text.substr(0, colon), rest = text.substr(colon + 1);
    if (name == "usb") return ChipForm(LinkBackend::Usb, rest);
    if (name == "tty") {
        if (auto chip = ChipForm(LinkBackend::Tty, rest)) return chip;
        if (rest.starts_with("serial=") || rest.starts_with("description=")) return std::nullopt;
        return PathForm(LinkBackend::Tty, rest);
    }
    if (name == "sim") return PathForm(LinkBackend::Sim, rest);
    if (name == "unix") return PathForm(LinkBackend::Unix, rest);
    return std::nullopt;
}

}  // namespace kestal
