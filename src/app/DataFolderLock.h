// One console per data folder: an exclusive advisory lock on a file in the folder, held for the
// whole run by the window console and the headless one alike. It goes with the process, so a
// console that was killed leaves no lock behind. kestal-log takes none: it only reads.
#pragma once

#include <string>

namespace kestal {

class DataFolderLock {
  public:
    static constexpr const char* FileName = ".kestal.lock";

    // Takes the lock of folder without waiting. The lock file holds the holder's process id.
    explicit DataFolderLock(const std::string& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    bool Held() const { return fd_ >= 0 && refusal_.empty(); }
    // Why it is not held: another console has it (its process id where the file tells it), or
    // no lock can be had in the folder.
    const std::string& Refusal() const { return refusal_; }

  private:
    int fd_ = -1;
    std::string refusal_;
};

}  // namespace kestal
