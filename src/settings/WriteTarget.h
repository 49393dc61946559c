// Writing to the console's files through symbolic links. A link in a folder that another user
// may write could turn our write onto any file we are allowed to write (as root: any file), so
// a link is followed only where nobody else can have planted it.
#pragma once

#include <string>

namespace kestal {

// The file a write to path lands in: path itself, or the end of its chain of symbolic links.
// A link is followed only when it is the console user's own and so is its target or the
// target's folder; otherwise refusal says why, naming both ("<link> is a symbolic link of
// another user to <target>").
struct WriteTarget {
    std::string path;
    std::string refusal;  // empty: the console may write there
};
WriteTarget ResolveWriteTarget(const std::string& path);

// Opens the write target of path as OpenRegularFile does (never through a link planted after
// the check); a file it creates is the owner's alone (0600). -1 with errno EPERM when refused.
int OpenWriteTarget(const std::string& path, int flags);

// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);

}  // namespace kestal
