// Every form of LINK and malformed ones, with what each names: the table that both the console's
// check and the driver library's choice are held to, so that they agree.
#pragma once

#include <ostream>

namespace kestal::test {

struct LinkFormCase {
    const char* text;
    bool wellFormed;
    const char* backend = "";  // the driver's backend name
    const char* path = "";     // after tty:, sim: or unix:
    const char* serial = "";   // usb:serial=, tty:serial=
    const char* description = "";
};

inline constexpr LinkFormCase LinkFormCases[] = {
    {"", true, "usb"},
    {"usb", true, "usb"},
    {"usb:serial=FT4XK2QA", true, "usb", "", "FT4XK2QA"},
    {"usb:description=RM 417 base", true, "usb", "", "", "RM 417 base"},
    {"usb:description=a=b:c", true, "usb", "", "", "a=b:c"},
    {"tty", true, "tty"},
    {"tty:serial=A1", true, "tty", "", "A1"},
    {"tty:description=USB <-> Serial", true, "tty", "", "", "USB <-> Serial"},
    {"tty:/dev/ttyUSB3", true, "tty", "/dev/ttyUSB3"},
    {"tty:./serial=x", true, "tty", "./serial=x"},
    {"tty:serial", true, "tty", "serial"},  // a device file of that name
    {"sim", true, "sim"},
    {"unix:/run/k.sock", true, "unix", "/run/k.sock"},
    {"unix:/tmp/a:b.sock", true, "unix", "/tmp/a:b.sock"},
    {"usb:", false},
    {"usb:1", false},
    {"usb:/dev/bus/usb/001/002", false},
    {"usb:serial=", false},
    {"usb:description=", false},
    {"usb:Serial=A1", false},
    {"tty:", false},
    {"tty:serial=", false},
    {"tty:description=", false},
    {"sim:", false},
    {"unix", false},
    {"unix:", false},
    {"USB", false},
    {"serial=A1", false},
    {":sim", false},
    {"garbage", false},
};

inline void PrintTo(const LinkFormCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

}  // namespace kestal::test
