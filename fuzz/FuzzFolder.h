// The files of one fuzzing process: a folder of its own, so that parallel workers never share
// a file, in memory (/dev/shm) where there is one, so that no run waits for a disk.
#pragma once

#include <unistd.h>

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
    std::string path_;
};

}  // namespace kestal
