// Opening the console's own files (current.cfg, protocol.dat) so that a FIFO, a device or a
// folder at their names can neither hang the console nor be mistaken for them.
#pragma once

#include <sys/types.h>

#include <string>

namespace kestal {

// open(2) that never blocks on a FIFO or a device and refuses anything but a regular file
// (-1 with errno EINVAL); the descriptor it returns blocks again as usual.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0644);

// Something is at path (a link is followed) and it is not a regular file.
bool IsPresentButNotRegular(const std::string& path);

}  // namespace kestal
