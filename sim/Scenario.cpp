/*
 * Turns scenario text into settings and a time-ordered list of events. LoadScenario reads a file
 * into memory within a size limit and hands it to ParseScenario, as DemoScenario does with its
 * built-in text. ParseScenario splits the text into lines and words, handles the settings itself
 * and passes what follows the time on an `at` line to ParseCommand. The first line that does not
 * parse ends the work, leaving ok false and an error with the line's number.
 */
#include "sim/Scenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "text/TerminalText.h"

namespace kestal::sim {

namespace {

// Fixed rather than taken from `modules`, which may stand further down in the text or be left out.
constexpr int MaxModuleIndex = 31;
constexpr double MaxSeconds = 7 * 24 * 3600.0;
constexpr std::size_t MaxEchoedWord = 40;  // of a word the messages quote

// The words of one line, comment removed.
std::vector<std::string_view> Words(std::string_view line) {
    // A '#' begins a comment even in the middle of a word. The words returned are views into the
    // caller's text and last only as long as it does.
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool ToInt(std::string_view word, int low, int high, int& out) {
    // from_chars takes no leading '+', but the commands are written with one, as in `dc 1 +10`.
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // The number must fill the whole word, so "10x" fails, and so does a value too large for an
    // int. On failure `out` keeps its old value.
    if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return false;
    if (v < low || v > high) return false;
    out = v;
    return true;
}

bool ToDouble(std::string_view word, double low, double high, double& out) {
    double v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return false;
    // from_chars accepts "inf" and "nan". A NaN would pass both range comparisons, since they are
    // false for it, so isfinite has to refuse it.
    if (!std::isfinite(v) || v < low || v > high) return false;
    out = v;
    return true;
}

Millis ToMillis(double seconds) {
    // Rounds to the nearest millisecond, so a product that lands just below a whole number is not
    // cut to the one before: 0.0006 s gives 1, 0.0004 s gives 0.
    return static_cast<Millis>(std::llround(seconds * 1000.0));
}

// Names match exactly, in lower case; an unknown one leaves `ident` as it was.
bool ParseIdent(std::string_view word, Ident& ident) {
    static constexpr std::pair<std::string_view, Ident> names[] = {{"none", Ident::None},
                                                                   {"dect", Ident::Dect},
                                                                   {"gsm", Ident::Gsm},
                                                                   {"bt", Ident::Bluetooth},
                                                                   {"wlan", Ident::Wlan}};
    for (auto [name, value] : names) {
        if (word == name) {
            ident = value;
            return true;
        }
    }
    return false;
}

// The COMMAND of an `at` line; an empty result means it parsed.
std::string ParseCommand(const std::vector<std::string_view>& w, ScenarioEvent& e) {
    // Needs at least one word; ParseScenario makes sure of it by asking for three on an `at` line.
    // When a command fails, `e` may be half filled, and the caller discards it.
    const std::string_view cmd = w[0];
    const std::size_t n = w.size();
    // Checks the word count before it looks at w[1], and stores the index in the event as a side
    // effect.
    auto module = [&]() -> bool { return n >= 2 && ToInt(w[1], 0, MaxModuleIndex, e.module); };

    if (cmd == "dc" || cmd == "ac") {
        // The '+' is optional and changes nothing: "+10" and "10" both store 10. A negative number
        // is refused by the range.
        e.kind = cmd == "dc" ? EventKind::RaiseDc : EventKind::RaiseAc;
        if (n != 3 || !module() || !ToInt(w[2], 0, 255, e.value))
            return "expected '" + std::string(cmd) + " M +QDB'";
        return {};
    }
    if (cmd == "ident") {
        e.kind = EventKind::SetIdent;
        if (n != 3 || !module() || !ParseIdent(w[2], e.ident))
            return "expected 'ident M dect|gsm|bt|wlan|none'";
        return {};
    }
    if (cmd == "signal") {
        // The short form is tried first. Three words that do not match it fall through to the long
        // form, where the count of 7 fails before w[3] to w[6] are touched.
        if (n == 3 && module() && w[2] == "off") {
            e.kind = EventKind::SignalOff;
            return {};
        }
        e.kind = EventKind::SignalOn;
        if (n != 7 || !module() || !ToDouble(w[2], 70.0, 1200.0, e.mhz) || w[3] != "width" ||
            !ToInt(w[4], 1, 255, e.width) || w[5] != "level" || !ToInt(w[6], 0, 255, e.level))
            return "expected 'signal M MHZ width W level L' or 'signal M off'";
        return {};
    }
    if (cmd == "lost" || cmd == "back" || cmd == "mains") {
        e.kind = cmd == "lost" ? EventKind::Lost : cmd == "back" ? EventKind::Back : EventKind::Mains;
        if (n != 2 || !module()) return "expected '" + std::string(cmd) + " M'";
        return {};
    }
    if (cmd == "battery") {
        e.kind = EventKind::Battery;
        if (n != 3 || !module() || !ToInt(w[2], 0, 254, e.value))
            return "expected 'battery M CODE' (0 to 254)";
        return {};
    }
    if (cmd == "fault") {
        // A bare `fault` leaves this empty and ends at the unknown-fault message below.
        const std::string_view what = n >= 2 ? w[1] : std::string_view{};
        if (what == "disconnect" || what == "stall") {
            e.kind = what == "disconnect" ? EventKind::Disconnect : EventKind::Stall;
            double s = 0;
            if (n != 3 || !ToDouble(w[2], 0.0, MaxSeconds, s))
                return "expected 'fault " + std::string(what) + " SECONDS'";
            // Kept in milliseconds like the event's time; a length of 0 is accepted.
            e.length = ToMillis(s);
            return {};
        }
        if (what == "short" || what == "noterm") {
            e.kind = what == "short" ? EventKind::Short : EventKind::NoTerm;
            if (n != 2) return "expected 'fault " + std::string(what) + "'";
            return {};
        }
        if (what == "garbage") {
            e.kind = EventKind::Garbage;
            if (n != 3 || !ToInt(w[2], 1, 65536, e.value)) return "expected 'fault garbage N' (1 to 65536)";
            return {};
        }
        // This word can be anything the text contains, so it goes through TerminalText with a
        // length limit. The messages above quote only words that have already matched a known
        // name.
        return "unknown fault '" + TerminalText(what, MaxEchoedWord) + "'";
    }
    return "unknown command '" + TerminalText(cmd, MaxEchoedWord) + "'";
}

}  // namespace

// Settings that the text leaves out keep the defaults of Scenario, so an empty text is a valid
// scenario without events. A setting given twice takes the later value.
ScenarioResult ParseScenario(std::string_view text) {
    ScenarioResult result;
    Scenario& s = result.scenario;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        result.error = "line " + std::to_string(lineNumber) + ": " + what;
        return result;
    };
    std::size_t pos = 0;
    // With `<=`, a text that ends in a newline yields one more, empty line, which is skipped. The
    // loop ends because pos then becomes text.size() + 1.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        // Counted before blank and comment lines are skipped, so that the number in a message
        // matches the file.
        ++lineNumber;
        const auto w = Words(text.substr(pos, end - pos));
        pos = end + 1;
        if (w.empty()) continue;

        const std::string_view key = w[0];
        if (key == "modules") {
            if (w.size() != 2 || !ToInt(w[1], 0, 32, s.modules))
                return fail("expected 'modules N' (0 to 32)");
        } else if (key == "cycle-ms") {
            if (w.size() != 2 || !ToInt(w[1], 1, 60000, s.cycleMs))
                return fail("expected 'cycle-ms MS' (1 to 60000)");
        } else if (key == "adapt-s") {
            if (w.size() != 2 || !ToInt(w[1], 0, 3600, s.adaptS))
                return fail("expected 'adapt-s SECONDS' (0 to 3600)");
        } else if (key == "at") {
            double seconds = 0;
            if (w.size() < 3 || !ToDouble(w[1], 0.0, MaxSeconds, seconds))
                return fail("expected 'at SECONDS COMMAND'");
            ScenarioEvent e;
            e.at = ToMillis(seconds);
            e.line = lineNumber;
            if (auto error = ParseCommand({w.begin() + 2, w.end()}, e); !error.empty()) return fail(error);
            s.events.push_back(e);
        } else {
            return fail("unknown line '" + TerminalText(key, MaxEchoedWord) + "'");
        }
    }
    // The text may list its times in any order. The sort must be stable: two events at 8 s, such
    // as the demonstration's `ident 1 gsm` and `dc 1 +10`, keep the order in which they were
    // written.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.at < b.at; });
    result.ok = true;
    return result;
}

// Errors found before parsing name the path instead of a line.
ScenarioResult LoadScenario(const std::string& path) {
    ScenarioResult result;
    // Without blocking: a FIFO or a device is refused before anything is read from it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = "cannot read " + TerminalText(path) + ": " + std::strerror(errno);
        return result;
    }
    struct stat st {};
    std::string text;
    // Asks about the open descriptor, not the path, so the answer concerns the very file that is
    // read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = TerminalText(path) + " is not a regular file";
    } else if (st.st_size > MaxScenarioBytes) {
        result.error = TerminalText(path) + " is larger than a scenario can be (" +
                       std::to_string(MaxScenarioBytes) + " bytes)";
    } else {
        text.resize(static_cast<std::size_t>(MaxScenarioBytes) + 1);  // a file that grows is caught too
        std::size_t got = 0;
        // One read may return less than was asked for, so this goes on until the end of the file
        // or a full buffer.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // Without this cut the unread rest would be parsed too: its zero bytes are not white
        // space, so Words would make a word of them.
        text.resize(got);
        if (got > static_cast<std::size_t>(MaxScenarioBytes))
            result.error = TerminalText(path) + " is larger than a scenario can be (" +
                           std::to_string(MaxScenarioBytes) + " bytes)";
    }
    ::close(fd);
    if (!result.error.empty()) return result;
    return ParseScenario(text);
}

// Commands count modules from 0 while the remarks beside them count from 1: `lost 3` silences
// module 4. The two silences last 22 s and 13 s, both shorter than ForgetAfterMs, after which a
// scan would be needed to find the module again.
std::string_view DemoScenarioText() {
    return R"(# The demonstration station: four modules and what happens around them. The console
# adapts for about a minute, then detects.
modules 4
cycle-ms 500
adapt-s 10
at 8 ident 1 gsm                           # a GSM base station in the zone of module 2
at 8 dc 1 +10
at 30 lost 3                               # module 4 goes silent ...
at 52 back 3                               # ... and comes back
at 75 signal 0 433.9 width 3 level 170     # a transmitter in the zone of module 1
at 80 ident 0 dect                         # a DECT handset carried past module 1
at 80 dc 0 +40
at 95 signal 0 off
at 100 dc 0 +0
at 100 ident 0 none
at 105 lost 1                              # module 2 goes silent ...
at 110 battery 3 180                       # module 4 now runs on its battery
at 118 back 1                              # ... and module 2 comes back
)";
}

Scenario DemoScenario() {
    // Passes on the scenario alone, without ok and error, so the text above must be kept parseable
    // when it is edited.
    return ParseScenario(DemoScenarioText()).scenario;
}

}  // namespace kestal::sim
