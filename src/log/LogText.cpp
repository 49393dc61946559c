/*
 * Prints into a fixed buffer on the stack; vsnprintf cuts a longer text and still ends it.
 */
#include "log/LogText.h"

#include <cstdarg>
#include <cstdio>

namespace kestal {

std::string Format(const char* pattern, ...) {
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

}  // namespace kestal
