/*
 * Turns the argument list into a SimOptions or one line of error text. The parser first fills the
 * flags and raw strings, then the numbers are converted and checked against their ranges, and last
 * come the rules that tie options together. A number that was not given stays empty, so that the
 * caller can fall back on the scenario or a default.
 */
#include "tool/Options.h"

#include <charconv>
#include <cmath>

#include "cli/OptionParser.h"
#include "cli/ProgramText.h"

namespace kestal::sim {

namespace {

// Seconds, up to 10^7, with a fraction if need be ("2.5").
std::optional<double> Seconds(const std::string& s) {
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars takes a valid prefix and stops, so the end is checked too: "2.5s" gives 2.5 with
    // one character left and is refused. It also reads "inf" and "nan", which the finite test
    // turns away.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0 || v > 1e7)
        return std::nullopt;
    return v;
}

}  // namespace

const char* UsageText() {
    return "Usage: kestal-sim [--scenario FILE] [--modules N] [--cycle-ms MS] [--baud B] [--duration S]\n"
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
    return cli::VersionText("kestal-sim", KESTAL_VERSION);
}

OptionsResult ParseOptions(const std::vector<std::string>& args) {
    OptionsResult r;
    SimOptions& o = r.options;
    // Every failure leaves through here with ok still false.
    auto fail = [&](const std::string& what) {
        r.error = what;
        return r;
    };
    // Kept as text until the parse is over, so that a bad number gets the message of its own
    // option.
    std::optional<std::string> modules, cycleMs, baud, duration;
    cli::OptionParser parser;
    parser.Flag("--help,-h", o.help);
    parser.Flag("--version", o.version);
    parser.Flag("--pty", o.pty);
    parser.Text("--scenario", o.scenarioFile);
    parser.Text("--trace", o.traceFile);
    parser.Text("--pty-link", o.ptyLink);
    parser.Text("--unix", o.unixPath);
    parser.Text("--modules", modules);
    parser.Text("--cycle-ms", cycleMs);
    parser.Text("--baud", baud);
    parser.Text("--duration", duration);
    if (const std::string error = parser.Parse(args); !error.empty()) return fail(error);

    // The rows hold references: text reads what the parser stored, and value writes straight into
    // the result.
    const struct {
        const std::optional<std::string>& text;
        std::optional<int>& value;
        long long low, high;
        const char* error;
    } numbers[] = {
        {modules, o.modules, 0, 32, "option '--modules' takes a number of modules from 0 to 32"},
        {cycleMs, o.cycleMs, 1, 60000, "option '--cycle-ms' takes a number from 1 to 60000"},
        {baud, o.baud, 300, 3000000, "option '--baud' takes a rate from 300 to 3000000"},
    };
    for (const auto& n : numbers) {
        if (!n.text) continue;
        const auto value = cli::WholeNumber(*n.text, n.low, n.high);
        if (!value) return fail(n.error);
        n.value = static_cast<int>(*value);
    }
    if (duration) {
        o.durationS = Seconds(*duration);
        if (!o.durationS) return fail("option '--duration' takes a number of seconds");
    }
    // The rules below do not apply here: --help alone needs no port. A bad number has already
    // failed above.
    if (o.help || o.version) {
        r.ok = true;
        return r;
    }
    // The two sides are equal when both ports are given or neither is, so exactly one passes. An
    // empty path counts as not given.
    if (o.pty == !o.unixPath.empty()) return fail("give either --pty or --unix PATH");
    if (!o.ptyLink.empty() && !o.pty) return fail("--pty-link goes with --pty");
    r.ok = true;
    return r;
}

}  // namespace kestal::sim
