// current.cfg and the operator's settings files: the raw 3868-byte image of SettingsBlock.
#pragma once

#include <functional>
#include <string>

#include "settings/SettingsBlock.h"

namespace kestal {

// Replaces the whole block from the file, or leaves it untouched and returns false
// (missing file, not a regular file, shorter than 4 bytes, wrong mark). A marked file shorter than the block
// keeps the current values for the bytes it lacks. Values that would index, divide or bound
// a loop are brought into their ranges (ClampLoadedSettings).
bool ReadSettingsFile(const std::string& path, SettingsBlock& s);
// The same from the first size bytes of a file already in memory.
bool ReadSettingsImage(const void* data, std::size_t size, SettingsBlock& s);

// Refreshes the window rectangles through refreshWindowRects (the UI's part; may be empty),
// then writes the block. A symbolic link is written through to its target. The new file,
// with the old one's mode and owner, replaces the old one in one rename, so a crash never
// leaves a half-written file; bytes beyond the block in an old, longer file are kept. Where no
// such file can be made (a folder we may not write, an owner we cannot give, a tail of more
// than a megabyte) the block is written in place over the start of the file and synced.
// Returns false, with the reason in *error, when nothing could be written.
bool WriteSettingsFile(const std::string& path, SettingsBlock& s,
                       const std::function<void(SettingsBlock&)>& refreshWindowRects = {},
                       std::string* error = nullptr);

// Removes what a save cut short left beside the settings file: "current.cfg.XXXXXX" files of ours.
void RemoveStaleSettingsTemps(const std::string& path);

// Brings the loaded values that the console uses as indexes, divisors, shift counts or loop
// bounds into their ranges; everything else stays as stored.
void ClampLoadedSettings(SettingsBlock& s);

// "Save settings": the chosen path with ".cfg" appended unless it already ends in "cfg".
std::string SettingsFileName(const std::string& chosenPath);

// The periodic save of timer 1: true on the tick that must write current.cfg
// (the 401st tick, then every 391).
bool AutoSaveTick(std::int32_t& autoSaveTicks);

}  // namespace kestal
