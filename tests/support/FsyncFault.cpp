#include "support/FsyncFault.h"

#include <atomic>
#include <cerrno>

// The linker turns every fsync of the program into __wrap_fsync; __real_fsync is the C library's.
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd);

namespace {

std::atomic<int> failuresLeft{0};

}  // namespace

extern "C" int __wrap_fsync(int fd) {
    int left = failuresLeft.load();
    while (left > 0 && !failuresLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 0) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

namespace kestal::test {

void FailNextFsyncs(int count) {
    failuresLeft.store(count);
}

int FsyncFailuresLeft() {
    return failuresLeft.load();
}

}  // namespace kestal::test
