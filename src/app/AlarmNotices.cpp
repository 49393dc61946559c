/*
 * Turns opened events into notification text and limits how often it goes out. EventOpened gathers
 * lines, modules and a count; both it and Tick pass them to Send once the interval is over, and
 * Send empties the store and starts the interval anew. A first alarm is thus told at once, and a
 * burst behind it in one later notice.
 */
#include "app/AlarmNotices.h"

#include <algorithm>
#include <cstdio>

#include "settings/ModuleName.h"

namespace kestal {

namespace {

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string AlarmNoticeLine(const EventRecord& r, const SettingsBlock& settings) {
    static constexpr const char* KindTexts[AlarmKindCount] = {
        "not answering",    "detector level",   "pulse component", "DECT signal",
        "GSM signal",       "Bluetooth signal", "WLAN signal",     "",
        "scanning receiver"};
    // A module number past the last, such as 200, is told as the last one and does not index
    // beyond the settings.
    const int module = std::min<int>(r.module, MaxModules - 1);
    std::string line = "Module " + std::to_string(module + 1);
    const std::string name = ModuleNameText(settings, module);
    if (!name.empty()) line += " " + name;
    std::string kinds;
    for (int k = 0; k < AlarmKindCount; ++k) {
        if (!r.alarmKinds[k] || k == Reserved) continue;
        if (!kinds.empty()) kinds += ", ";
        kinds += KindTexts[k];
        // A frequency outside these bounds is left out, which also keeps the text well within its
        // 32 bytes.
        if (k == Scanner && r.frequencyMHz > 0 && r.frequencyMHz < 1250) {
            char mhz[32];
            std::snprintf(mhz, sizeof mhz, " at %.1f MHz", r.frequencyMHz);
            kinds += mhz;
        }
    }
    // Escaped once, over the finished line, so that the module's name is covered too.
    return Escaped(line + ": " + (kinds.empty() ? "alarm" : kinds));
}

std::optional<AlarmNotice> AlarmNotices::EventOpened(const EventRecord& record, const SettingsBlock& settings,
                                                     std::int64_t nowMs) {
    if (!choice_.enabled) return std::nullopt;
    // Counted even when its line is not kept: 7 events leave 5 lines, and Send adds "and 2 more".
    ++gathered_;
    if (lines_.size() < MaxLines) lines_.push_back(AlarmNoticeLine(record, settings));
    const int module = std::min<int>(record.module, MaxModules - 1);
    if (std::find(modules_.begin(), modules_.end(), module) == modules_.end()) modules_.push_back(module);
    return Tick(nowMs);
}

std::optional<AlarmNotice> AlarmNotices::Tick(std::int64_t nowMs) {
    if (gathered_ == 0) return std::nullopt;
    // sentOnce_ lets the first notice go at once, whatever the clock reads.
    if (sentOnce_ && nowMs - lastSentMs_ < choice_.minInterval.count()) return std::nullopt;
    return Send(nowMs);
}

std::optional<AlarmNotice> AlarmNotices::Send(std::int64_t nowMs) {
    AlarmNotice notice;
    notice.summary = gathered_ == 1 ? std::string("Kestal: new alarm")
                                    : "Kestal: " + std::to_string(gathered_) + " new alarms";
    for (const std::string& line : lines_) notice.body += (notice.body.empty() ? "" : "\n") + line;
    if (gathered_ > lines_.size())
        notice.body += "\nand " + std::to_string(gathered_ - lines_.size()) + " more";
    notice.modules = std::move(modules_);
    // A moved-from vector has no promised content, hence the clear.
    modules_.clear();
    lines_.clear();
    gathered_ = 0;
    sentOnce_ = true;
    lastSentMs_ = nowMs;
    return notice;
}

}  // namespace kestal
