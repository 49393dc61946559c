// The alarm sound: the desktop sound theme's "dialog-information", or the plain beep when the
// theme cannot play (no sound server, no card, no such sound).
#pragma once

#include <functional>
#include <string>

struct ca_context;

namespace kestal {

class AlarmSound {
  public:
    explicit AlarmSound(std::string eventId = "dialog-information", std::function<void()> beep = {});
    ~AlarmSound();
    AlarmSound(const AlarmSound&) = delete;
    AlarmSound& operator=(const AlarmSound&) = delete;

    // Window thread. Returns true when the sound theme took the sound, false when it beeped.
    bool Play();

  private:
    std::string eventId_;
    std::function<void()> beep_;
    ca_context* context_ = nullptr;
};

}  // namespace kestal
