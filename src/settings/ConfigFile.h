// current.cfg and the operator's settings files: the raw 3868-byte image of SettingsBlock.
#pragma once

#include <functional>
#include <string>

#include "settings/SettingsBlock.h"

namespace kestal {

// Replaces the whole block from the file, or leaves it untouched and returns false
// (missing file, shorter than 4 bytes, wrong mark). A marked file shorter than the block
// keeps the current values for the bytes it lacks. Values that would index, divide or bound
// a loop are brought into their ranges (ClampLoadedSettings).
bool ReadSettingsFile(const std::string& path, SettingsBlock& s);

// Refreshes the window rectangles through refreshWindowRects (the UI's part; may be empty),
// then writes the block. The new file replaces the old one in one rename, so a crash never
// leaves a half-written file; bytes beyond the block in an old, longer file are kept.
// Returns false when nothing could be written; callers report nothing.
bool WriteSettingsFile(const std::string& path, SettingsBlock& s,
                       const std::function<void(SettingsBlock&)>& refreshWindowRects = {});

// Brings the loaded values that the console uses as indexes, divisors, shift counts or loop
// bounds into their ranges; everything else stays as stored.
void ClampLoadedSettings(SettingsBlock& s);

// "Save settings": the chosen path with ".cfg" appended unless it already ends in "cfg".
std::string SettingsFileName(const std::string& chosenPath);

// The periodic save of timer 1: true on the tick that must write current.cfg
// (the 401st tick, then every 391).
bool AutoSaveTick(std::int32_t& autoSaveTicks);

}  // namespace kestal
