// Writes the pictures of events on a thread of its own, so that a slow disk never holds up the
// passes that hand them over. The hand-over copies into a fixed ring (no allocation); a ring
// that is full drops the new picture and counts it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "log/EventPictureFile.h"

namespace kestal {

struct PictureWriterHealth {
    std::uint64_t written = 0;
    std::uint64_t failed = 0;   // not written: the file refused them
    std::uint64_t dropped = 0;  // not written: the ring was full
    int error = 0;              // the errno of the last failure
    bool failing = false;       // the last picture written failed
};

class PictureWriter {
  public:
    static constexpr int RingCapacity = 32;

    explicit PictureWriter(std::string path, std::int64_t maxBytes = PictureFile::DefaultMaxBytes);
    // Writes what is still waiting, then ends the thread.
    ~PictureWriter();
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    // Any thread. False when the ring was full and the picture was dropped.
    bool Keep(const EventPicture& picture);
    // The log was deleted: the pictures waiting are dropped and the file removed, in order with
    // what was kept before and after.
    void Clear();
    // Returns once everything kept so far is written (or failed).
    void Drain();
    PictureWriterHealth Health() const;
    const std::string& Path() const { return path_; }

  private:
    void Run();

    const std::string path_;
    PictureFile file_;  // the writer thread's alone
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    EventPicture ring_[RingCapacity];
    int head_ = 0, count_ = 0;
    bool clearDue_ = false;
    bool busy_ = false;     // the thread works without the lock
    bool writing_ = false;  // ... on the picture at head_
    bool stop_ = false;
    PictureWriterHealth health_;
    std::thread thread_;
};

}  // namespace kestal
