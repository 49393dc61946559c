// Module names are stored as Windows-1251 bytes, the code page of the system's own Russian texts,
// so that existing current.cfg files read right and a name keeps 31 letters in its 32-byte slot.
// The engine converts at the boundary to the UTF-8 that windows and reports show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestal {

// Every byte has a character except 0x98, which shows as U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

// None when the text is not valid UTF-8 or holds a character that has no Windows-1251 byte.
std::optional<std::string> Utf8ToCp1251(std::string_view text);

}  // namespace kestal
