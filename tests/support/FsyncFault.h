// fsync in the test programs that link kestal_fsync_fault (every call of the program's own code
// goes through it): a test makes the next calls fail as a failing disk would.
#pragma once

namespace kestal::test {

// The next count calls fail with EIO and sync nothing; 0 disarms.
void FailNextFsyncs(int count);
// Armed failures that no call has met yet.
int FsyncFailuresLeft();

}  // namespace kestal::test
