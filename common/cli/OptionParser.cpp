/*
 * Fills the caller's variables from a command line by way of CLI11. Registering an option adds it
 * to CLI11 and stores a closure that will copy its result; named options also leave their names
 * behind for error texts. Parse lets CLI11 read everything, refuses leftover words and only then
 * runs the closures, so a refused command line leaves the variables untouched. The closures hold
 * references: register before Parse, and keep the variables alive until it has run.
 */
#include "cli/OptionParser.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

namespace kestal::cli {

namespace {

// "--help,-h" gives "--help" and "-h". After the last comma find returns npos, which is capped to
// the size; start then becomes size + 1 and ends the loop.
std::vector<std::string> Names(const std::string& names) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t end = std::min(names.find(',', start), names.size());
        out.push_back(names.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string Missing(const std::string& name, const std::string& whenMissing) {
    return whenMissing.empty() ? "option '" + name + "' needs an argument" : whenMissing;
}

}  // namespace

OptionParser::OptionParser() : app_(std::make_unique<CLI::App>()) {
    app_->set_help_flag();  // each program writes its own help
    app_->allow_extras();   // an unknown word is told below, in the programs' words
}

OptionParser::~OptionParser() = default;

void OptionParser::Flag(const std::string& names, bool& given) {
    // Without this, CLI11 would accept "--name=value" for a flag. Now it raises an error, which
    // Explain puts into words.
    CLI::Option* option = app_->add_flag(names)->disable_flag_override();
    flags_.push_back({Names(names), {}});
    take_.push_back([option, &given] {
        if (option->count() > 0) given = true;
    });
}

void OptionParser::Text(const std::string& names, std::string& value, std::string whenMissing) {
    // TakeAll lets the option be repeated, and the closure then picks the last value: a, then b,
    // leaves b. When the option is absent the variable is not written, so the caller's default
    // stays.
    CLI::Option* option = app_->add_option(names)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    values_.push_back({Names(names), std::move(whenMissing)});
    take_.push_back([option, &value] {
        if (!option->results().empty()) value = option->results().back();
    });
}

void OptionParser::Text(const std::string& names, std::optional<std::string>& value,
                        std::string whenMissing) {
    CLI::Option* option = app_->add_option(names)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    values_.push_back({Names(names), std::move(whenMissing)});
    take_.push_back([option, &value] {
        if (!option->results().empty()) value = option->results().back();
    });
}

void OptionParser::Texts(const std::string& names, std::vector<std::string>& values) {
    CLI::Option* option = app_->add_option(names)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    values_.push_back({Names(names), {}});
    // Assigns even when the option was not given, so earlier contents of the vector are replaced
    // by an empty list.
    take_.push_back([option, &values] { values = option->results(); });
}

void OptionParser::Operands(std::vector<std::string>& operands) {
    CLI::Option* option =
        app_->add_option("operands")->expected(0, CLI::detail::expected_max_vector_size)->allow_extra_args();
    take_.push_back([option, &operands] { operands = option->results(); });
}

std::string OptionParser::Parse(std::span<const std::string> args) {
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
    try {
        app_->parse(reversed);
    } catch (const CLI::ParseError& e) {
        return Explain(args, e.what());
    }
    for (const std::string& extra : app_->remaining())
        if (extra != "--") return "unknown argument '" + extra + "'";
    for (const auto& take : take_) take();
    return {};
}

// CLI11 tells a missing value or a value given to a flag in its own words: find the word it
// stopped at and tell it in ours.
std::string OptionParser::Explain(std::span<const std::string> args, std::string_view fallback) const {
    const auto find = [](const std::vector<Named>& list, std::string_view name) -> const Named* {
        for (const Named& n : list)
            if (std::find(n.names.begin(), n.names.end(), name) != n.names.end()) return &n;
        return nullptr;
    };
    // Walks the words from the left and stops at "--", since what follows is operands. The first
    // word that fits a known mistake decides the message.
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        const std::string& arg = args[i];
        if (const std::size_t equals = arg.find('='); equals != std::string::npos && arg.starts_with("--")) {
            const std::string name = arg.substr(0, equals);
            if (find(flags_, name)) return "option '" + name + "' takes no argument";
            // "--name=" with nothing after the sign counts as a missing value. With text after it
            // the word is in order and the search goes on.
            if (const Named* value = find(values_, name); value && equals + 1 == arg.size())
                return Missing(name, value->whenMissing);
        } else if (const Named* value = find(values_, arg)) {
            if (i + 1 == args.size()) return Missing(arg, value->whenMissing);
            // Skipping the value keeps one that looks like an option, such as "--help" after an
            // option that takes text, from being judged as an option itself.
            ++i;  // its value, whatever it looks like
        }
    }
    // No known mistake was found, so the caller gets CLI11's own message.
    return std::string(fallback);
}

std::optional<long long> WholeNumber(std::string_view text, long long low, long long high) {
    long long n = 0;
    const char* const end = text.data() + text.size();
    // from_chars would accept a leading minus, so the first character is checked here. "007"
    // passes and gives 7.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    // A number too large for long long sets error, and "12x" leaves stop short of end; both are
    // refused.
    const auto [stop, error] = std::from_chars(text.data(), end, n);
    if (error != std::errc() || stop != end || n < low || n > high) return std::nullopt;
    return n;
}

}  // namespace kestal::cli
