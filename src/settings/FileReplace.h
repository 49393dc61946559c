// Small text files of the console beside current.cfg: read whole, and replaced whole the way a
// save of the settings is (a temporary beside the file, renamed over it), so that a crash
// never leaves half a file.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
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

// The start of the name of a replacement's temporary for the file named fileName:
// ".NAME.kestal-save-", followed by six letters or digits. Hidden and marked, so that no
// operator's own file is ever taken for one (RemoveStaleSettingsTemps removes what a crash left).
std::string ReplaceTempStem(const std::string& fileName);

enum class Replaced {
    Done,
    NoTemporary,   // none could be made beside target (a folder we may not create in, no inode)
    OwnerNotKept,  // the old file's owner cannot be given to a new one
    NotWritten,    // the content could not be written or synced
    NotRenamed,
};
struct ReplaceResult {
    Replaced outcome = Replaced::Done;
    int error = 0;  // the errno, but for Done and OwnerNotKept
};

// The step both kinds of replace share: a temporary beside target (a resolved regular file or
// none), with old's owner and mode (0600 when old is null), filled by write, synced, renamed over
// target, and the folder synced. Whatever fails, no temporary is left.
ReplaceResult ReplaceThroughTemporary(const std::string& target, const struct stat* old,
                                      const std::function<bool(int fd)>& write);

}  // namespace kestal
