// Writing through symbolic links only where no other user can have planted them, for the save
// of current.cfg and for the log's own opens (OpenWriteTarget); new files are the owner's alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"
#include "settings/WriteTarget.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;
constexpr uid_t Nobody = 65534;

struct WriteTargets : ::testing::Test {
    fs::path dir;
    SettingsBlock block{};

    void SetUp() override {
        dir = fs::temp_directory_path() / ("kestal-links-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms(0755));
        FactorySettings(block, 768, {});
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string Content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static mode_t Mode(const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

// The planted links of the two faults (root's own file overwritten with the settings block, a
// user's 0666 file with records) and the links an operator makes for themselves.
TEST_F(WriteTargets, ALinkIsWrittenThroughOnlyWhenNoOtherUserCanHavePlantedIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make links and files of another user";
    struct Case {
        const char* name;
        uid_t linkOwner, folderOwner;
        bool targetExists;
        uid_t targetOwner;
        bool written;
    };
    const Case cases[] = {
        {"link of another user to a root-only file", Nobody, 0, true, 0, false},
        {"own link to another user's file in their folder", 0, Nobody, true, Nobody, false},
        {"own link to another user's file in our folder", 0, 0, true, Nobody, true},
        {"own link to our file in another user's folder", 0, Nobody, true, 0, true},
        {"own dangling link into another user's folder", 0, Nobody, false, 0, false},
        {"own dangling link into our folder", 0, 0, false, 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = dir / ("data" + std::to_string(n));
        const fs::path folder = dir / ("folder" + std::to_string(n++));
        fs::create_directories(data);
        fs::create_directories(folder);
        const fs::path target = folder / "target";
        if (c.targetExists) {
            std::ofstream(target) << "theirs";
            ASSERT_EQ(::chmod(target.c_str(), c.targetOwner == 0 ? 0600 : 0666), 0);
            ASSERT_EQ(::chown(target.c_str(), c.targetOwner, c.targetOwner), 0);
        }
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        for (const char* name : {"current.cfg", "protocol.dat"}) {
            fs::create_symlink(target, data / name);
            ASSERT_EQ(::lchown((data / name).c_str(), c.linkOwner, c.linkOwner), 0);
        }

        const std::string config = (data / "current.cfg").string();
        std::string error;
        EXPECT_EQ(WriteSettingsFile(config, block, {}, &error), c.written) << error;
        const int log = OpenWriteTarget((data / "protocol.dat").string(), O_RDWR | O_CREAT);
        const int openError = errno;
        EXPECT_EQ(log >= 0, c.written);
        if (log >= 0) ::close(log);

        const WriteTarget resolved = ResolveWriteTarget(config);
        EXPECT_EQ(resolved.path, target.string());
        if (c.written) {
            EXPECT_EQ(resolved.refusal, "");
            EXPECT_EQ(Content(target).size(), SettingsFileSize);
            if (!c.targetExists) {
                EXPECT_EQ(Mode(target), 0600u);
            }
        } else {
            EXPECT_EQ(error, resolved.refusal);
            EXPECT_NE(error.find(config), std::string::npos) << error;  // the link
            EXPECT_NE(error.find(target.string()), std::string::npos) << error;
            EXPECT_EQ(Content(target), c.targetExists ? "theirs" : "");
            EXPECT_EQ(fs::exists(target), c.targetExists);
            EXPECT_EQ(openError, EPERM);
        }
        EXPECT_TRUE(fs::is_symlink(data / "current.cfg"));
    }
}

// They tell who watches what and when: a new file is the owner's alone, an existing one keeps
// the mode the operator gave it, whichever way the save goes.
TEST_F(WriteTargets, NewFilesAreMadeOwnerOnlyAndOldOnesKeepTheirMode) {
    const ::mode_t umask = ::umask(022);
    const fs::path config = dir / "current.cfg";
    ASSERT_TRUE(WriteSettingsFile(config.string(), block));
    EXPECT_EQ(Mode(config), 0600u);
    const int log = OpenWriteTarget((dir / "protocol.dat").string(), O_RDWR | O_CREAT);
    ASSERT_GE(log, 0);
    ::close(log);
    EXPECT_EQ(Mode(dir / "protocol.dat"), 0600u);

    ASSERT_EQ(::chmod(config.c_str(), 0640), 0);
    ASSERT_TRUE(WriteSettingsFile(config.string(), block));
    EXPECT_EQ(Mode(config), 0640u);
    // In place (a tail too long to carry into a new file) the mode stays too.
    ::truncate(config.c_str(), 3 << 20);
    ASSERT_TRUE(WriteSettingsFile(config.string(), block));
    EXPECT_EQ(Mode(config), 0640u);
    ::umask(umask);
}

}  // namespace
}  // namespace kestal
