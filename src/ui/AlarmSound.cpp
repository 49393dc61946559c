/*
 * Plays a sound event through libcanberra and falls back to the beep callback when there is no
 * context or the play request fails.
 */
#include "ui/AlarmSound.h"

#include <canberra.h>

#include <QApplication>

namespace kestal {

AlarmSound::AlarmSound(std::string eventId, std::function<void()> beep)
    : eventId_(std::move(eventId)), beep_(beep ? std::move(beep) : [] { QApplication::beep(); }) {
    // A null context makes Play beep and the destructor skip its cleanup.
    if (ca_context_create(&context_) != CA_SUCCESS) context_ = nullptr;
}

AlarmSound::~AlarmSound() {
    if (context_) ca_context_destroy(context_);
}

bool AlarmSound::Play() {
    if (context_ && ca_context_play(context_, 0, CA_PROP_EVENT_ID, eventId_.c_str(),
                                    CA_PROP_EVENT_DESCRIPTION, "Alarm", nullptr) == CA_SUCCESS)
        return true;
    beep_();
    return false;
}

}  // namespace kestal
