// The pictures of events beside protocol.dat: a header, then one framed entry per picture
// (length and CRC-32 of its bytes), appended as events open. A torn or damaged entry ends what
// is read: everything before it is good, nothing after it is taken. The file stays under a
// bound; the oldest pictures go first, the kept ones copied into a new file that is renamed
// over the old, so a crash never leaves a half-made file. Layout: docs/event-pictures.md.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "log/EventPicture.h"

namespace kestal {

// protocol.dat's pictures: the same folder and name, with ".pictures" for the extension.
std::string PicturesPathFor(const std::string& logPath);

struct PictureRead {
    std::vector<EventPicture> pictures;  // in file order, oldest first
    bool damaged = false;                // the file holds more than its sound part
    bool missing = false;                // no file (or none that can be opened)
};
PictureRead ReadPictureFile(const std::string& path);

// The pictures by the record they belong to; a picture is found only under its whole key.
class PictureIndex {
  public:
    PictureIndex() = default;
    explicit PictureIndex(std::vector<EventPicture> pictures);
    const EventPicture* Find(const PictureKey& key) const;
    const EventPicture* FindRecord(std::int64_t record) const;  // any picture under that number
    std::size_t Size() const { return pictures_.size(); }

  private:
    std::vector<EventPicture> pictures_;
    std::unordered_map<std::int64_t, std::size_t> byRecord_;  // the latest picture of a number
};

// The writing side, one per data folder: appends, and keeps the file within maxBytes.
class PictureFile {
  public:
    static constexpr std::int64_t DefaultMaxBytes = 8 * 1024 * 1024;  // about 5000 spectra

    explicit PictureFile(std::string path, std::int64_t maxBytes = DefaultMaxBytes);

    // False, with the errno in *error, when the picture could not be written; the file then
    // holds what it held.
    bool Append(const EventPicture& picture, int* error = nullptr);
    // Removes the file (the log was deleted). A file that is not there counts as removed.
    bool Remove(int* error = nullptr);
    const std::string& Path() const { return path_; }

  private:
    bool Compact(const std::string& target, int fd, const std::vector<std::uint8_t>& entry, int* error);

    std::string path_;
    std::int64_t maxBytes_;
    // Where the sound part of the file ends, for the file it was learnt from.
    bool known_ = false;
    std::uint64_t device_ = 0, inode_ = 0;
    std::int64_t soundEnd_ = 0;
};

}  // namespace kestal
