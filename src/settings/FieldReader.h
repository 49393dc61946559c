// The dialog framework's reading of edit texts: integers and numbers with its standard messages.
// Fields are read in order and the first that fails is the one reported.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/FormCheck.h"

namespace kestal {

inline constexpr std::string_view EnterIntegerMessage = "Please enter an integer.";
inline constexpr std::string_view EnterNumberMessage = "Please enter a number.";
// "Please enter an integer between %1 and %2." with the bounds filled in.
std::string IntegerRangeMessage(int low, int high);
// For a value the dialog admits but its one-byte field cannot hold.
std::string OneByteRangeMessage(int low, int high);

// The leading integer of a text: blanks skipped, an optional sign, the digits up to the first
// other character; 0 without digits. Beyond the int32 range it stops at the nearest end.
std::int32_t LeadingInteger(std::string_view text);
// The whole text, blanks around it allowed: an optional sign and decimal digits.
std::optional<int> ParseInteger(std::string_view text);
// The whole text, blanks around it allowed, '.' as the decimal point; only finite values.
std::optional<double> ParseNumber(std::string_view text);

class FieldReader {
  public:
    // Each returns the value read, or 0 once this or an earlier field has failed.
    int Integer(int field, std::string_view text);
    int Integer(int field, std::string_view text, int low, int high);
    double Number(int field, std::string_view text);
    // A value already read that must also fit the one-byte field it is stored in.
    int Byte(int field, int value, int low);

    const FormCheck& Error() const { return error_; }

  private:
    void Fail(int field, std::string message);
    FormCheck error_;
};

}  // namespace kestal
