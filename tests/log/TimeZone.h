// The process's time zone set for a test's scope (local times in rows and reports depend on it).
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace kestal::testing {

class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (old_.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", old_.c_str(), 1);
        ::tzset();
    }

  private:
    std::string old_;
};

}  // namespace kestal::testing
