/*
 * Keeps encoded pictures in a file of checksummed entries, reads them back and finds them by
 * record. ScanEntries alone decides what is sound; reading, appending and compacting all rely on
 * it. PictureFile remembers where the sound part ends and the device and inode it learnt that
 * from, so an append can usually write there without a rescan; a failure drops this knowledge.
 * When the next entry would pass the bound, Append hands over to Compact, which builds a smaller
 * file and takes over its identity and end.
 */
#include "log/EventPictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "settings/FileReplace.h"
#include "settings/RegularFile.h"
#include "settings/WriteTarget.h"

namespace kestal {

namespace {

constexpr char HeaderMagic[8] = {'K', 'P', 'I', 'C', 'T', 'U', 'R', 'E'};
constexpr std::uint32_t FormatVersion = 1;
constexpr std::int64_t HeaderBytes = 16;
constexpr std::uint32_t EntryMark = 0x54434950;  // "PICT" in the file
constexpr std::size_t EntryHeadBytes = 12;       // mark, length, CRC-32
constexpr std::uint32_t MaxBodyBytes = 4096;     // a spectrum with both templates takes 1590
// A bound reached: the newest pictures that fill this share of it are kept, so that a full
// file is copied once every many events, not at every one.
constexpr std::int64_t KeptShareNum = 3, KeptShareDen = 4;

// Built at compile time: entry n is what eight shifts through the reflected polynomial make of the
// byte n, so Crc32 needs one lookup per byte.
constexpr std::array<std::uint32_t, 256> CrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = CrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutU32(std::uint8_t* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* in) {
    // The top byte is widened first: as a promoted int, a value of 128 or more shifted by 24 would
    // reach the sign bit.
    return in[0] | in[1] << 8 | in[2] << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// Eight bytes of magic, four of version, four left zero. ScanEntries compares all sixteen, so a
// file of another version has no sound part and the next Append starts it afresh: raising
// FormatVersion gives up the pictures already stored.
std::array<std::uint8_t, HeaderBytes> Header() {
    std::array<std::uint8_t, HeaderBytes> h{};
    std::memcpy(h.data(), HeaderMagic, sizeof HeaderMagic);
    PutU32(h.data() + 8, FormatVersion);
    return h;
}

std::vector<std::uint8_t> Frame(const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> entry(EntryHeadBytes + body.size());
    PutU32(entry.data(), EntryMark);
    PutU32(entry.data() + 4, static_cast<std::uint32_t>(body.size()));
    PutU32(entry.data() + 8, Crc32(body.data(), body.size()));
    std::memcpy(entry.data() + EntryHeadBytes, body.data(), body.size());
    return entry;
}

// Closes its descriptor on every return path. Copying is deleted because two owners would close
// the same number twice.
struct Fd {
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
};

// pread may return fewer bytes than asked, so the loop runs until size is used up. Reaching the
// end of the file before that is a failure.
bool ReadAt(int fd, std::int64_t offset, void* out, std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(out);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        offset += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAt(int fd, std::int64_t offset, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, and the callers report errno.
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        offset += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Walks the sound entries of the file: each one's offset and body, in order. Returns where the
// sound part ends (0: not even the header is sound); *damaged tells whether more follows.
template <class Visit>
std::int64_t ScanEntries(int fd, std::int64_t size, bool* damaged, Visit&& visit) {
    *damaged = false;
    std::array<std::uint8_t, HeaderBytes> head{};
    if (size < HeaderBytes || !ReadAt(fd, 0, head.data(), head.size()) || head != Header()) {
        *damaged = size > 0;
        return 0;
    }
    std::int64_t at = HeaderBytes;
    std::vector<std::uint8_t> body;
    while (at < size) {
        std::uint8_t frame[EntryHeadBytes];
        if (size - at < static_cast<std::int64_t>(EntryHeadBytes) || !ReadAt(fd, at, frame, sizeof frame))
            break;
        const std::uint32_t length = GetU32(frame + 4);
        // The length is held against the limit and the bytes left before body is resized, so a
        // corrupt one cannot ask for a huge allocation.
        if (GetU32(frame) != EntryMark || length == 0 || length > MaxBodyBytes ||
            size - at - static_cast<std::int64_t>(EntryHeadBytes) < length)
            break;
        body.resize(length);
        if (!ReadAt(fd, at + static_cast<std::int64_t>(EntryHeadBytes), body.data(), length) ||
            Crc32(body.data(), length) != GetU32(frame + 8))
            break;
        // A visitor that returns false ends the walk before this entry is counted, and the rest
        // then reads as damaged. body is reused for the next entry, so a visitor must copy what it
        // keeps.
        if (!visit(at, body)) break;
        at += static_cast<std::int64_t>(EntryHeadBytes + length);
    }
    *damaged = at < size;
    return at;
}

}  // namespace

// /data/protocol.dat gives /data/protocol.pictures; /a.b/log, whose only dot is in the folder,
// gives /a.b/log.pictures.
std::string PicturesPathFor(const std::string& logPath) {
    const std::size_t slash = logPath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = logPath.find_last_of('.');
    // A dot that starts the name (".log") or sits in a folder's name is no extension.
    if (dot == std::string::npos || dot <= nameStart) dot = logPath.size();
    return logPath.substr(0, dot) + ".pictures";
}

PictureRead ReadPictureFile(const std::string& path) {
    PictureRead result;
    Fd file(OpenRegularFile(path, O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        result.missing = true;
        return result;
    }
    bool damaged = false;
    ScanEntries(file.fd, st.st_size, &damaged, [&](std::int64_t, const std::vector<std::uint8_t>& body) {
        // A sound entry of a kind this reader does not know is passed over, not an end.
        EventPicture picture;
        if (DecodePicture(body.data(), body.size(), picture)) result.pictures.push_back(picture);
        return true;
    });
    result.damaged = damaged;
    return result;
}

PictureIndex::PictureIndex(std::vector<EventPicture> pictures) : pictures_(std::move(pictures)) {
    for (std::size_t i = 0; i < pictures_.size(); ++i) byRecord_[pictures_[i].key.record] = i;
}

const EventPicture* PictureIndex::FindRecord(std::int64_t record) const {
    const auto found = byRecord_.find(record);
    return found == byRecord_.end() ? nullptr : &pictures_[found->second];
}

// Compares the key with the latest picture of that number only; an older one is not found even if
// its key matches. The pointer leads into pictures_, so it must not outlive the index.
const EventPicture* PictureIndex::Find(const PictureKey& key) const {
    const EventPicture* p = FindRecord(key.record);
    return p && p->key == key ? p : nullptr;
}

PictureFile::PictureFile(std::string path, std::int64_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {}

bool PictureFile::Append(const EventPicture& picture, int* error) {
    const auto fail = [&](int e) {
        if (error) *error = e;
        known_ = false;  // learnt again from the file at the next write
        return false;
    };
    const WriteTarget target = ResolveWriteTarget(path_);
    if (!target.refusal.empty()) return fail(EPERM);
    Fd file(OpenRegularFile(target.path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) return fail(errno);
    const auto device = static_cast<std::uint64_t>(st.st_dev), inode = static_cast<std::uint64_t>(st.st_ino);
    // Another inode means the file was replaced, a smaller size that it was cut; the remembered
    // end is then worthless. A larger size causes no rescan: bytes past soundEnd_ count as a torn
    // tail and are cut below, so only one writer may append to a file.
    if (!known_ || device != device_ || inode != inode_ || st.st_size < soundEnd_) {
        bool damaged = false;
        soundEnd_ = ScanEntries(file.fd, st.st_size, &damaged,
                                [](std::int64_t, const std::vector<std::uint8_t>&) { return true; });
        device_ = device;
        inode_ = inode;
        known_ = true;
    }
    const std::vector<std::uint8_t> body = EncodePicture(picture);
    EventPicture check;
    // EncodePicture checks nothing, so the bytes are decoded once before they reach the file. A
    // picture with record 0, for example, ends here with EINVAL.
    if (!DecodePicture(body.data(), body.size(), check)) return fail(EINVAL);  // never written
    const std::vector<std::uint8_t> entry = Frame(body);
    const auto entryBytes = static_cast<std::int64_t>(entry.size());
    // Without a sound header the entry goes to offset 16, behind the header written below.
    const std::int64_t start = soundEnd_ == 0 ? HeaderBytes : soundEnd_;
    if (start + entryBytes > maxBytes_) return Compact(target.path, file.fd, entry, error);
    // What a torn write left behind the sound part goes first: it would hide the new entry.
    if (st.st_size > soundEnd_ && ::ftruncate(file.fd, soundEnd_) != 0) return fail(errno);
    if (soundEnd_ == 0 && !WriteAt(file.fd, 0, Header().data(), HeaderBytes)) return fail(errno);
    if (!WriteAt(file.fd, start, entry.data(), entry.size()) || ::fdatasync(file.fd) != 0) {
        // Saved first, since ftruncate may overwrite errno.
        const int e = errno;
        if (::ftruncate(file.fd, soundEnd_) != 0) {
        }  // a torn entry left would only be cut at the next write
        return fail(e);
    }
    soundEnd_ = start + entryBytes;
    return true;
}

// Copies the kept entries from fd, the old file, into the replacement and puts entry last as the
// newest. The remembered end and identity change only once the replacement is done.
bool PictureFile::Compact(const std::string& target, int fd, const std::vector<std::uint8_t>& entry,
                          int* error) {
    const auto fail = [&](int e) {
        if (error) *error = e;
        known_ = false;
        return false;
    };
    // The sound entries, newest last; then from the newest back as many as fit.
    std::vector<std::pair<std::int64_t, std::int64_t>> entries;  // offset, bytes
    bool damaged = false;
    ScanEntries(fd, soundEnd_, &damaged, [&](std::int64_t at, const std::vector<std::uint8_t>& body) {
        entries.emplace_back(at, static_cast<std::int64_t>(EntryHeadBytes + body.size()));
        return true;
    });
    // With the default bound and the largest entry, 12 + 1594 bytes, this is 6291456 - 16 - 1606 =
    // 6289834 bytes for old entries. If it is negative, none is kept and the new entry is written
    // alone.
    const std::int64_t room =
        maxBytes_ * KeptShareNum / KeptShareDen - HeaderBytes - static_cast<std::int64_t>(entry.size());
    std::size_t first = entries.size();
    // Stops at the first entry that does not fit, even if an older one is smaller, so the kept
    // ones are an unbroken run from first to the end.
    for (std::int64_t kept = 0; first > 0 && kept + entries[first - 1].second <= room; --first)
        kept += entries[first - 1].second;

    struct stat old {};
    struct stat st {};  // the new file's
    std::int64_t at = HeaderBytes;
    // Leaves two results for the code below: at becomes the offset of the new entry, and st holds
    // the new file's identity.
    const auto write = [&](int out) {
        bool ok = WriteAt(out, 0, Header().data(), HeaderBytes);
        std::vector<std::uint8_t> buffer;
        for (std::size_t i = first; ok && i < entries.size(); ++i) {
            buffer.resize(static_cast<std::size_t>(entries[i].second));
            ok = ReadAt(fd, entries[i].first, buffer.data(), buffer.size()) &&
                 WriteAt(out, at, buffer.data(), buffer.size());
            at += entries[i].second;
        }
        return ok && WriteAt(out, at, entry.data(), entry.size()) && ::fstat(out, &st) == 0;
    };
    const ReplaceResult result =
        ReplaceThroughTemporary(target, ::fstat(fd, &old) == 0 ? &old : nullptr, write);
    if (result.outcome != Replaced::Done) return fail(result.error ? result.error : EPERM);
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
    soundEnd_ = at + static_cast<std::int64_t>(entry.size());
    known_ = true;
    return true;
}

bool PictureFile::Remove(int* error) {
    // A file created later may get the same inode number, and the old end must not be applied to
    // it.
    known_ = false;
    // The name itself goes, as the log's does: a link there, not what it points to.
    if (::unlink(path_.c_str()) == 0 || errno == ENOENT) return true;
    if (error) *error = errno;
    return false;
}

}  // namespace kestal
