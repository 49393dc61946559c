/*
 * Turns the text of additions.cfg into a ConsoleAdditions and back, both ways driven by two tables
 * built from the header's field lists. ReadAdditions loads the file and passes it to
 * ParseAdditions, which feeds one Parser line by line; the parser remembers the current section,
 * so lines must come in file order. A key = value line whose key or section is unknown goes into
 * the kept list, from which FormatAdditions writes it back under its section. WriteAdditions
 * formats everything first and then replaces the file in one call.
 */
#include "settings/Additions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <span>

#include "settings/FileReplace.h"

namespace kestal {

namespace {

// Far more than any file of ours; a larger one is read up to here.
constexpr std::size_t MaxFileBytes = 256 * 1024;

// One table row. The member pointer lets Assign and FormatFields serve both the console-wide and
// the per-panel struct.
template <class Owner>
struct Field {
    std::string_view key;
    AdditionKind kind;
    // value is the default; low and high are both still accepted.
    std::int32_t value, low, high;
    std::int32_t Owner::*member;
};

// Expanded from the same list that declares the members, so a field added there is read and
// written with no change here. The order of rows is the order of lines in the written file.
const Field<ConsoleAdditions> ConsoleFields[] = {
#define KESTAL_ROW(member, key, kind, value, low, high) \
    {key, AdditionKind::kind, value, low, high, &ConsoleAdditions::member},
    KESTAL_CONSOLE_ADDITIONS(KESTAL_ROW)
#undef KESTAL_ROW
};

const Field<PanelAdditions> PanelFields[] = {
#define KESTAL_ROW(member, key, kind, value, low, high) \
    {key, AdditionKind::kind, value, low, high, &PanelAdditions::member},
    KESTAL_PANEL_ADDITIONS(KESTAL_ROW)
#undef KESTAL_ROW
};

// Also strips the '\r' of a CRLF file, which would otherwise make "on\r" an unknown switch value.
// The casts matter: isspace is undefined for negative chars.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// from_chars takes a '-' but no '+', so one plus is removed first. Overflow fails, and so do
// trailing characters: "12px" returns false but leaves 12 in out, so out counts only after true.
bool ParseInt(std::string_view text, std::int32_t& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseSwitch(std::string_view text, std::int32_t& out) {
    const std::string v = Lower(text);
    if (v == "on" || v == "yes" || v == "true" || v == "1") return out = 1, true;
    if (v == "off" || v == "no" || v == "false" || v == "0") return out = 0, true;
    return false;
}

// Writes forms that ParseSwitch and ParseInt read back to the same value.
std::string ValueText(AdditionKind kind, std::int32_t value) {
    if (kind == AdditionKind::Switch) return value ? "on" : "off";
    return std::to_string(value);
}

// "[panel 7]" is panel index 6; -1 for any other section.
int PanelOfSection(std::string_view name) {
    const std::string lower = Lower(name);
    // A view into lower, which must outlive it.
    std::string_view rest = lower;
    if (!rest.starts_with("panel")) return -1;
    rest = Trim(rest.substr(5));
    std::int32_t n = 0;
    // This check is what keeps out.panel[panel] within bounds later. "[panel 0]" fails it and is
    // treated as a section of another name.
    if (!ParseInt(rest, n) || n < 1 || n > MaxModules) return -1;
    return n - 1;
}

// The position is held in two members: panel -1 with knownSection true is the console-wide part, a
// panel of 0 or more is that panel, and knownSection false is a section of another name.
struct Parser {
    ConsoleAdditions& out;
    std::vector<std::string>* problems;
    std::string_view fileName;
    int lineNumber = 0;
    std::string section;  // a section of another name, as written
    int panel = -1;       // the section's panel, or -1
    bool knownSection = true;

    void Problem(const std::string& what) const {
        if (problems)
            problems->push_back(std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + what);
    }

    template <class Owner>
    bool Assign(std::span<const Field<Owner>> fields, Owner& owner, std::string_view key,
                std::string_view value) const {
        for (const Field<Owner>& f : fields) {
            if (f.key != key) continue;
            std::int32_t v = 0;
            const bool read = f.kind == AdditionKind::Switch ? ParseSwitch(value, v) : ParseInt(value, v);
            if (read && v >= f.low && v <= f.high) {
                owner.*f.member = v;
            } else {
                // The default, not what an earlier line set: after average_sweeps = 8, a second
                // line with 99 puts the field back to 0.
                owner.*f.member = f.value;
                const std::string wanted =
                    f.kind == AdditionKind::Switch
                        ? "on or off"
                        : "a whole number from " + std::to_string(f.low) + " to " + std::to_string(f.high);
                Problem(std::string(key) + " = " + std::string(value) + " is not " + wanted + "; " +
                        ValueText(f.kind, f.value) + " is used");
            }
            // True even for a refused value: the key is known, so the line must not go into the
            // kept list too.
            return true;
        }
        return false;
    }

    void Line(std::string_view raw) {
        // Counted before any return, so blank and comment lines count and reported numbers match
        // the file, from 1.
        ++lineNumber;
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') return;
        if (line.front() == '[') {
            if (line.back() != ']') {
                Problem("\"" + std::string(line) +
                        "\" is not a section name; its lines are kept as they are");
            }
            // Takes off the closing bracket only if there is one: "[abc]" and "[abc" both give
            // three characters from position 1.
            section = std::string(Trim(line.substr(1, line.size() - (line.back() == ']' ? 2 : 1))));
            panel = PanelOfSection(section);
            knownSection = panel >= 0;
            if (knownSection) section.clear();
            return;
        }
        // Splits at the first '=', so a value may contain more of them.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            Problem("\"" + std::string(line) + "\" is no key = value line; ignored");
            return;
        }
        const std::string key = Lower(Trim(line.substr(0, eq)));
        const std::string_view value = Trim(line.substr(eq + 1));
        if (!knownSection) {
            // Keeps the line with its own spelling, not the lowered key.
            out.kept.push_back({-1, section, std::string(line)});
            return;
        }
        if (panel < 0) {
            if (key == "version") {
                std::int32_t v = 0;
                if (!ParseInt(value, v) || v < 1)
                    Problem("version = " + std::string(value) + " is no version; read as version " +
                            std::to_string(AdditionsVersion));
                return;  // a newer version's keys that this console knows mean the same; the rest is kept
            }
            if (Assign(std::span<const Field<ConsoleAdditions>>(ConsoleFields), out, key, value)) return;
        } else if (Assign(std::span<const Field<PanelAdditions>>(PanelFields), out.panel[panel], key,
                          value)) {
            return;
        }
        out.kept.push_back({panel, {}, std::string(line)});
    }
};

template <class Owner>
void FormatFields(std::string& text, std::span<const Field<Owner>> fields, const Owner& owner) {
    for (const Field<Owner>& f : fields)
        text += std::string(f.key) + " = " + ValueText(f.kind, owner.*f.member) + "\n";
}

bool IsOtherSection(const ConsoleAdditions::KeptLine& kept) {
    return kept.panel < 0 && !kept.section.empty();
}

// Lines of other sections carry panel -1 too, so without the IsOtherSection test they would land
// in the console-wide part.
void FormatKept(std::string& text, const ConsoleAdditions& a, int panel) {
    for (const auto& kept : a.kept)
        if (kept.panel == panel && !IsOtherSection(kept)) text += kept.line + "\n";
}

}  // namespace

std::string AdditionsCompanionPath(const std::string& settingsPath) {
    return settingsPath + ".additions";
}

void ParseAdditions(std::string_view text, ConsoleAdditions& out, std::vector<std::string>* problems,
                    std::string_view fileName) {
    out = ConsoleAdditions{};
    Parser parser{out, problems, fileName, 0, {}, -1, true};
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // With no newline left, end is npos and substr takes the rest, so an unterminated last
        // line is read too.
        parser.Line(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

std::string FormatAdditions(const ConsoleAdditions& a) {
    std::string text =
        "# The Kestal console's additions to its displays (current.cfg holds the rest).\n"
        "# Panels not listed use the defaults.\n";
    text += "version = " + std::to_string(AdditionsVersion) + "\n";
    // Console-wide keys must come before any heading, since no heading leads the parser back to
    // that part.
    FormatFields(text, std::span<const Field<ConsoleAdditions>>(ConsoleFields), a);
    FormatKept(text, a, -1);
    const PanelAdditions defaults;
    for (int m = 0; m < MaxModules; ++m) {
        const bool hasKept =
            std::any_of(a.kept.begin(), a.kept.end(), [&](const auto& k) { return k.panel == m; });
        // A panel at its defaults still needs its heading when it has kept lines; all its fields
        // are then written as well.
        if (a.panel[m] == defaults && !hasKept) continue;
        text += "\n[panel " + std::to_string(m + 1) + "]\n";
        FormatFields(text, std::span<const Field<PanelAdditions>>(PanelFields), a.panel[m]);
        FormatKept(text, a, m);
    }
    // Sections of other names, in the order read.
    const std::string* heading = nullptr;
    for (const auto& kept : a.kept) {
        if (!IsOtherSection(kept)) continue;
        // A heading is written only where the name changes, so consecutive lines of one section
        // share it.
        if (!heading || *heading != kept.section) text += "\n[" + kept.section + "]\n";
        heading = &kept.section;
        text += kept.line + "\n";
    }
    return text;
}

AdditionsRead ReadAdditions(const std::string& path, ConsoleAdditions& out,
                            std::vector<std::string>* problems) {
    out = ConsoleAdditions{};
    std::string text, reason;
    bool cut = false;
    switch (ReadTextFile(path, MaxFileBytes, &text, &cut, &reason)) {
        case TextFileRead::Missing:
            return AdditionsRead::Missing;
        case TextFileRead::Unreadable:
            if (problems) problems->push_back(path + " cannot be read (" + reason + ")");
            return AdditionsRead::Unreadable;
        case TextFileRead::Loaded:
            break;
    }
    if (cut) {
        // The limit may fall inside a line: "average_sweeps = 16" cut after the 1 would pass as a
        // valid 1. The last, possibly incomplete line is therefore dropped, or the whole text if
        // it has no newline.
        text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n'));
        if (problems)
            problems->push_back(path + " is longer than " + std::to_string(MaxFileBytes) +
                                " bytes; only its start is read, and it is not written over");
    }
    ParseAdditions(text, out, problems, path);
    return cut ? AdditionsRead::Partial : AdditionsRead::Loaded;
}

bool WriteAdditions(const std::string& path, const ConsoleAdditions& a, std::string* error) {
    return ReplaceFileContents(path, FormatAdditions(a), error);
}

}  // namespace kestal
