// The data folder's lock: what a second console learns, and what is at the lock's name when it
// is not a lock file of ours.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/DataFolderLock.h"
#include "log/TempDir.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;

std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DataFolderLock, IsHeldOnceAndTellsTheSecondWhoHoldsIt) {
    testing::TempDir dir;
    const std::string folder = dir.Path().string();
    auto first = std::make_unique<DataFolderLock>(folder);
    ASSERT_TRUE(first->Held()) << first->Refusal();
    EXPECT_EQ(Content(dir.Path() / DataFolderLock::FileName), std::to_string(::getpid()) + "\n");

    const DataFolderLock second(folder);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(second.Refusal(), "The data folder " + folder + " is in use by another console (process " +
                                    std::to_string(::getpid()) + "): this one ends.");
    first.reset();
    EXPECT_TRUE(DataFolderLock(folder).Held());
}

// Whatever else is at the name: a console neither hangs on it, nor writes through it, nor runs
// unlocked.
TEST(DataFolderLock, SomethingElseAtTheNameIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        void (*plant)(const fs::path& at, const fs::path& dir);
        const char* reason;
    };
    const Case cases[] = {
        {"FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
         "not a regular file"},
        {"symbolic link",
         [](const fs::path& at, const fs::path& dir) {
             std::ofstream((dir / "elsewhere").string()) << "kept";
             fs::create_symlink(dir / "elsewhere", at);
         },
         "Too many levels of symbolic links"},
        {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path at = dir.Path() / DataFolderLock::FileName;
        c.plant(at, dir.Path());
        const DataFolderLock lock(dir.Path().string());
        EXPECT_FALSE(lock.Held());
        EXPECT_EQ(lock.Refusal(), "The data folder " + dir.Path().string() +
                                      " cannot be locked against a second console (" + at.string() + ": " +
                                      c.reason + ").");
        if (fs::exists(dir.Path() / "elsewhere")) {
            EXPECT_EQ(Content(dir.Path() / "elsewhere"), "kept");
        }
    }
    EXPECT_FALSE(DataFolderLock("/nonexistent/kestal-folder").Held());
}

// A lock file that another user left (or planted, linked to a file of theirs) still locks, and
// keeps its bytes.
TEST(DataFolderLock, ALockFileOfAnotherUserLocksWithoutBeingWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    testing::TempDir dir;
    const fs::path at = dir.Path() / DataFolderLock::FileName;
    std::ofstream(at.string()) << "theirs";
    ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
    const DataFolderLock lock(dir.Path().string());
    EXPECT_TRUE(lock.Held()) << lock.Refusal();
    EXPECT_EQ(Content(at), "theirs");
}

}  // namespace
}  // namespace kestal
