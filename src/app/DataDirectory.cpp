/*
 * Finds the absolute folder for the console's data and makes it when needed. PrepareDataDirectory
 * passes a given value through ExpandDataDirectory, then cleans the path and creates the folder;
 * each failure comes back as text with an empty path.
 */
#include "app/DataDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view XdgDataHome = "$XDG_DATA_HOME";

}  // namespace

// With no usable xdgDataHome and home "/home/user", "$XDG_DATA_HOME/kestal" becomes
// "/home/user/.local/share/kestal". The variable counts only at the very start; other values come
// back unchanged.
std::string ExpandDataDirectory(std::string_view dir, const char* xdgDataHome, const char* home) {
    if (!dir.starts_with(XdgDataHome)) return std::string(dir);
    const std::string_view rest = dir.substr(XdgDataHome.size());
    if (!rest.empty() && rest.front() != '/') return std::string(dir);  // another variable's name
    std::string base;
    if (xdgDataHome && xdgDataHome[0] == '/') {
        base = xdgDataHome;
    } else if (home && home[0] != '\0') {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    return base + std::string(rest);
}

DataDirectory PrepareDataDirectory(std::string_view dir) {
    std::error_code error;
    if (dir.empty()) {
        const fs::path here = fs::current_path(error);
        if (error) return {{}, "cannot read the working directory: " + error.message()};
        return {here.string(), {}};
    }
    const std::string expanded = ExpandDataDirectory(dir, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (expanded.empty()) return {{}, "cannot find '" + std::string(dir) + "': HOME is not set"};
    fs::path path = fs::absolute(expanded, error).lexically_normal();
    // "/data/kestal/" has an empty last part, so its parent "/data/kestal" is taken; the root
    // folder stays as it is.
    if (!path.has_filename() && path != path.root_path()) path = path.parent_path();  // a trailing '/'
    // create_directories is true only when it made the folder, so an existing one keeps its
    // permissions. Parents made on the way are not narrowed.
    if (!error && fs::create_directories(path, error))
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
    if (!error && !fs::is_directory(path)) error = std::make_error_code(std::errc::not_a_directory);
    if (error) return {{}, "cannot make the data folder '" + expanded + "': " + error.message()};
    return {path.string(), {}};
}

}  // namespace kestal
