// printf-style formatting of the short texts of the log's rows and report.
#pragma once

#include <string>

namespace kestal {

// At most 255 characters: the longest cell or line is far shorter.
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kestal
