// current.cfg and the operator's settings files: the raw 3868-byte image of SettingsBlock.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "settings/SettingsBlock.h"

namespace kestal {

// Replaces the whole block from the file, or leaves it untouched and returns false
// (missing file, not a regular file, shorter than 4 bytes, wrong mark). A marked file shorter than the block
// keeps the current values for the bytes it lacks. Values that would index, divide or bound
// a loop are brought into their ranges (ClampLoadedSettings).
bool ReadSettingsFile(const std::string& path, SettingsBlock& s);
// The same from the first size bytes of a file already in memory.
bool ReadSettingsImage(const void* data, std::size_t size, SettingsBlock& s);

// ReadSettingsFile, telling a missing file from one that is there but could not be read (no
// permission, not a regular file, a read error; the reason in *reason) and from one whose
// bytes were refused. Only Loaded changes the block.
enum class SettingsRead { Loaded, Missing, Unreadable, Rejected };
SettingsRead ReadSettings(const std::string& path, SettingsBlock& s, std::string* reason = nullptr);

// Refreshes the window rectangles through refreshWindowRects (the UI's part; may be empty),
// then writes the block. A symbolic link is written through to its target where
// ResolveWriteTarget allows it, and refused otherwise. The new file, with the old one's mode and
// owner (a file that did not exist is made 0600), replaces the old one in one rename, so a
// crash never leaves a half-written file; bytes beyond the block in an old, longer file are
// kept. Where no such file can be made (a folder we may not write, an owner we cannot give, a
// tail of more than a megabyte, a disk too full for a second copy) the block is written in
// place over the start of the file and synced.
// Returns false, with the reason in *error, when nothing could be written.
bool WriteSettingsFile(const std::string& path, SettingsBlock& s,
                       const std::function<void(SettingsBlock&)>& refreshWindowRects = {},
                       std::string* error = nullptr);

// Removes what a save cut short left beside the settings file: the regular files of ours
// named ".current.cfg.kestal-save-XXXXXX" (for that file's name). Returns their paths.
std::vector<std::string> RemoveStaleSettingsTemps(const std::string& path);

// Brings the loaded values that the console uses as indexes, divisors, shift counts or loop
// bounds into their ranges; everything else stays as stored.
void ClampLoadedSettings(SettingsBlock& s);

// "Save settings": the chosen path with ".cfg" appended unless it already ends in "cfg".
std::string SettingsFileName(const std::string& chosenPath);

// The periodic save of timer 1: true on the tick that must write current.cfg
// (the 401st tick, then every 391).
bool AutoSaveTick(std::int32_t& autoSaveTicks);

}  // namespace kestal
