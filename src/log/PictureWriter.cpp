/*
 * Passes pictures from their callers to one writer thread through a ring guarded by mutex_. Keep
 * and Clear change the shared state and wake Run, which removes the file or appends to it with the
 * lock released, then takes the lock again to free the slot and count the result. Drain sleeps on
 * idle_ until nothing is left to do.
 */
#include "log/PictureWriter.h"

#include <utility>

namespace kestal {

// thread_ is declared last, so Run starts only once the ring, the mutex and the flags exist.
PictureWriter::PictureWriter(std::string path, std::int64_t maxBytes)
    : path_(path), file_(std::move(path), maxBytes), thread_([this] { Run(); }) {}

PictureWriter::~PictureWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool PictureWriter::Keep(const EventPicture& picture) {
    {
        std::lock_guard lock(mutex_);
        if (count_ == RingCapacity) {
            ++health_.dropped;
            return false;
        }
        // With head_ at 30 and 3 pictures in the ring, the next goes to slot 33 % 32 = 1.
        ring_[(head_ + count_) % RingCapacity] = picture;
        ++count_;
    }
    wake_.notify_one();
    return true;
}

void PictureWriter::Clear() {
    {
        std::lock_guard lock(mutex_);
        // The picture being written stays in its slot until its write ends; the file it goes
        // into is removed right after.
        count_ = writing_ ? 1 : 0;
        clearDue_ = true;
    }
    wake_.notify_one();
}

void PictureWriter::Drain() {
    std::unique_lock lock(mutex_);
    // busy_ covers a removal under way, when count_ and clearDue_ may both be down already.
    idle_.wait(lock, [this] { return count_ == 0 && !clearDue_ && !busy_; });
}

PictureWriterHealth PictureWriter::Health() const {
    std::lock_guard lock(mutex_);
    return health_;
}

void PictureWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || count_ > 0 || clearDue_; });
        // A due removal goes before the next write, so pictures kept after Clear are appended
        // after it.
        if (clearDue_) {
            clearDue_ = false;
            busy_ = true;
            lock.unlock();
            file_.Remove();
            lock.lock();
            busy_ = false;
        } else if (count_ > 0) {
            // The slot stays taken while it is written: Keep fills only free slots.
            const EventPicture& picture = ring_[head_];
            busy_ = writing_ = true;
            lock.unlock();
            int error = 0;
            const bool written = file_.Append(picture, &error);
            lock.lock();
            busy_ = writing_ = false;
            head_ = (head_ + 1) % RingCapacity;
            --count_;
            health_.failing = !written;
            if (written) {
                ++health_.written;
            } else {
                ++health_.failed;
                health_.error = error;
            }
        } else if (stop_) {
            // Reached only with the ring empty and no removal due, so stopping skips no waiting
            // picture.
            break;
        }
        if (count_ == 0 && !clearDue_) idle_.notify_all();
    }
    idle_.notify_all();
}

}  // namespace kestal
