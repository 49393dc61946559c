#include "tool/Options.h"

#include <charconv>
#include <cmath>

namespace kestal::sim {

namespace {

template <typename T>
bool ToNumber(const std::string& s, T low, T high, T& out) {
    T v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return false;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v)) return false;
    }
    if (v < low || v > high) return false;
    out = v;
    return true;
}

}  // namespace

const char* UsageText() {
    return "usage: kestal-sim [--scenario FILE] [--modules N] [--cycle-ms MS] [--baud B] [--duration S]\n"
           "                  [--trace FILE]\n"
           "                  (--pty [--pty-link PATH] | --unix PATH)\n"
           "  --scenario FILE  play this scenario (default: the built-in demonstration)\n"
           "  --modules N      modules present, 0 to 32 (overrides the scenario)\n"
           "  --cycle-ms MS    delay from an order to its answer (overrides the scenario)\n"
           "  --baud B         the station's line rate, 8N1 (9600: 960 bytes a second, a cycle of\n"
           "                   32 modules about 18 s); default: as fast as the console takes them\n"
           "  --duration S     stop after S seconds\n"
           "  --trace FILE     one line per order and per block sent: MS DIR HEX\n"
           "  --pty            serve a new pty; its path is the first line printed\n"
           "  --pty-link PATH  keep a symbolic link at PATH to the current pty\n"
           "  --unix PATH      serve a Unix socket at PATH\n"
           "  --help           show this help and exit\n"
           "  --version        show the version and exit\n";
}

std::string VersionText() {
    return "kestal-sim " KESTAL_VERSION "\n";
}

std::string UsageErrorText(const std::string& error) {
    return "kestal-sim: " + error + "\nTry 'kestal-sim --help' for more information.\n";
}

OptionsResult ParseOptions(const std::vector<std::string>& args) {
    OptionsResult r;
    SimOptions& o = r.options;
    auto fail = [&](const std::string& what) {
        r.error = what;
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--pty") {
            o.pty = true;
        } else if (a == "--scenario") {
            if (!value(o.scenarioFile)) return fail("--scenario needs a file");
        } else if (a == "--trace") {
            if (!value(o.traceFile)) return fail("--trace needs a file");
        } else if (a == "--pty-link") {
            if (!value(o.ptyLink)) return fail("--pty-link needs a path");
        } else if (a == "--unix") {
            if (!value(o.unixPath)) return fail("--unix needs a path");
        } else if (a == "--modules") {
            int n = 0;
            if (!value(v) || !ToNumber(v, 0, 32, n)) return fail("--modules needs a number from 0 to 32");
            o.modules = n;
        } else if (a == "--cycle-ms") {
            int n = 0;
            if (!value(v) || !ToNumber(v, 1, 60000, n))
                return fail("--cycle-ms needs a number from 1 to 60000");
            o.cycleMs = n;
        } else if (a == "--baud") {
            int n = 0;
            if (!value(v) || !ToNumber(v, 300, 3000000, n))
                return fail("--baud needs a rate from 300 to 3000000");
            o.baud = n;
        } else if (a == "--duration") {
            double s = 0;
            if (!value(v) || !ToNumber(v, 0.0, 1e7, s)) return fail("--duration needs a number of seconds");
            o.durationS = s;
        } else {
            return fail("unknown option '" + a + "'");
        }
    }
    if (o.help || o.version) {
        r.ok = true;
        return r;
    }
    if (o.pty == !o.unixPath.empty()) return fail("give either --pty or --unix PATH");
    if (!o.ptyLink.empty() && !o.pty) return fail("--pty-link goes with --pty");
    r.ok = true;
    return r;
}

}  // namespace kestal::sim
