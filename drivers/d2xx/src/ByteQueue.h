// A fixed-size ring of received bytes, allocated once when a device opens.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestal::d2xx {

class ByteQueue {
  public:
    explicit ByteQueue(std::size_t capacity) : bytes_(capacity) {}

    std::size_t size() const { return size_; }
    std::size_t room() const { return bytes_.size() - size_; }
    void clear() { head_ = size_ = 0; }

    // Appends as much as fits; returns how much that was.
    std::size_t Push(const std::uint8_t* data, std::size_t count) {
        count = std::min(count, room());
        for (std::size_t i = 0; i < count; ++i) bytes_[(head_ + size_ + i) % bytes_.size()] = data[i];
        size_ += count;
        return count;
    }

    // Takes up to `count` bytes from the front; returns how many.
    std::size_t Pop(std::uint8_t* data, std::size_t count) {
        count = std::min(count, size_);
        for (std::size_t i = 0; i < count; ++i) data[i] = bytes_[(head_ + i) % bytes_.size()];
        head_ = (head_ + count) % bytes_.size();
        size_ -= count;
        return count;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

}  // namespace kestal::d2xx
