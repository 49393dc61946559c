// Where the console keeps current.cfg and protocol.dat: the working directory, or the folder
// given with --dir.
#pragma once

#include <string>
#include <string_view>

namespace kestal {

// The folder named by a --dir value. A value starting with "$XDG_DATA_HOME" takes the user's data
// folder there (the variable, or ~/.local/share when it is unset, empty or relative): desktop
// launchers pass their arguments without a shell. Empty when the value needs a HOME that is not set.
std::string ExpandDataDirectory(std::string_view dir, const char* xdgDataHome, const char* home);

struct DataDirectory {
    std::string path;   // absolute
    std::string error;  // why there is none
};

// The working directory when dir is empty; otherwise the expanded folder, made when missing
// (owner only, as for user data).
DataDirectory PrepareDataDirectory(std::string_view dir);

}  // namespace kestal
