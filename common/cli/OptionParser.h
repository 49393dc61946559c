// One command-line parser for the console and its tools, so that they read options alike:
// "--name VALUE" or "--name=VALUE", flags, short forms ("-h"), and "--" before operands that
// begin with a dash. The parser checks the form of a command line only; what a value means,
// and the message when it means nothing, stay with the program.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace kestal::cli {

class OptionParser {
  public:
    OptionParser();
    ~OptionParser();
    OptionParser(const OptionParser&) = delete;
    OptionParser& operator=(const OptionParser&) = delete;

    // names: "--help,-h". A flag takes no value; given twice it is still just given.
    void Flag(const std::string& names, bool& given);
    // An option with one value; the last one given wins. whenMissing replaces the shared
    // "needs an argument" when the value is missing.
    void Text(const std::string& names, std::string& value, std::string whenMissing = {});
    void Text(const std::string& names, std::optional<std::string>& value, std::string whenMissing = {});
    // An option with one value each time it is given, every one kept in order.
    void Texts(const std::string& names, std::vector<std::string>& values);
    // The words that are not options, in their order; without this, the first is refused.
    void Operands(std::vector<std::string>& operands);

    // Reads args (without the program's name): empty when they fit, otherwise the first
    // problem in the words the three programs share.
    std::string Parse(std::span<const std::string> args);

  private:
    struct Named {
        std::vector<std::string> names;  // as typed: "--link", "-l"
        std::string whenMissing;
    };
    std::string Explain(std::span<const std::string> args, std::string_view fallback) const;

    std::unique_ptr<CLI::App> app_;
    std::vector<Named> flags_, values_;
    std::vector<std::function<void()>> take_;  // copies the results into the program's fields
};

// A whole number written in digits only (no sign, no base prefix, no space), from low to high.
std::optional<long long> WholeNumber(std::string_view text, long long low, long long high);

}  // namespace kestal::cli
