// Small text files of the console beside current.cfg: read whole, and replaced whole the way a
// save of the settings is (a temporary beside the file, renamed over it), so that a crash
// never leaves half a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestal {

enum class TextFileRead { Loaded, Missing, Unreadable };

// At most limit bytes of the regular file at path into *text; a longer file gives its first
// limit bytes and sets *cut. Unreadable (not a regular file, no permission, a read error) gives
// the reason in *reason.
TextFileRead ReadTextFile(const std::string& path, std::size_t limit, std::string* text, bool* cut,
                          std::string* reason);

// Writes bytes as the whole new content of path. A symbolic link is written through where
// ResolveWriteTarget allows it and refused otherwise; the new file keeps the old one's mode and
// owner, a new one is 0600, and it replaces the old one in one rename that is synced. Returns
// false, with the reason in *error, when the file stays as it was.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace kestal
