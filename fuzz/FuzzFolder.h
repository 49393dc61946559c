// The files of one fuzzing process: a folder of its own, so that parallel workers never share
// a file, in memory (/dev/shm) where there is one, so that no run waits for a disk.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <filesystem>
#include <string>

namespace kestal {

class FuzzFolder {
  public:
    FuzzFolder() {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path base =
            fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        RemoveLeftOvers(base);
        path_ = (base / ("kestal-fuzz-" + std::to_string(::getpid()))).string();
        fs::create_directories(path_);
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    std::string File(const char* name) const { return path_ + "/" + name; }

  private:
    // libFuzzer ends a timed run without destructors: the folders of processes gone are removed
    // by the next one.
    static void RemoveLeftOvers(const std::filesystem::path& base) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("kestal-fuzz-")) continue;
            const long pid = std::strtol(name.c_str() + 12, nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(entry.path(), error);
        }
    }

    std::string path_;
};

}  // namespace kestal
