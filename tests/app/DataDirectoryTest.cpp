// --dir: where current.cfg and protocol.dat go, and how a desktop menu's "$XDG_DATA_HOME/kestal" is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DataDirectory.h"
#include "log/TempDir.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;

CommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "kestal");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(DirOption, IsParsedInBothFormsAndNeedsAValue) {
    EXPECT_EQ(Parse({"--dir", "/srv/kestal", "--headless"}).dir, "/srv/kestal");
    EXPECT_TRUE(Parse({"--dir", "/srv/kestal", "--headless"}).headless);
    EXPECT_EQ(Parse({"--dir=data"}).dir, "data");
    // Without the option dir stays empty, which PrepareDataDirectory takes as the working
    // directory.
    EXPECT_EQ(Parse({"--headless"}).dir, "");
    EXPECT_EQ(Parse({"--dir"}).error, "option '--dir' needs an argument");
    EXPECT_NE(UsageText("kestal").find("--dir DIR"), std::string::npos);
}

// A null pointer stands for an unset variable, as distinct from one set to "". An empty expected
// value means that no folder could be worked out.
struct ExpandCase {
    const char* dir;
    const char* xdgDataHome;
    const char* home;
    const char* expected;
};

TEST(DirOption, ExpandsTheUsersDataFolderAsTheXdgRulesSay) {
    // The variable is replaced only at the start and as a whole name, so "$XDG_DATA_HOMES" and
    // "/srv/$XDG_DATA_HOME" stay as written. If its value is unset, empty or relative, "/home/op"
    // gives "/home/op/.local/share/kestal"; with no home either, the result is empty.
    const ExpandCase cases[] = {
        {"/srv/kestal", "/x", "/home/op", "/srv/kestal"},
        {"relative/dir", "/x", "/home/op", "relative/dir"},
        {"$XDG_DATA_HOME/kestal", "/data/op", "/home/op", "/data/op/kestal"},
        {"$XDG_DATA_HOME/kestal", nullptr, "/home/op", "/home/op/.local/share/kestal"},
        {"$XDG_DATA_HOME/kestal", "", "/home/op", "/home/op/.local/share/kestal"},
        {"$XDG_DATA_HOME/kestal", "not/absolute", "/home/op", "/home/op/.local/share/kestal"},
        {"$XDG_DATA_HOME", "/data/op", "/home/op", "/data/op"},
        {"$XDG_DATA_HOMES/kestal", "/data/op", "/home/op", "$XDG_DATA_HOMES/kestal"},
        {"/srv/$XDG_DATA_HOME", "/data/op", "/home/op", "/srv/$XDG_DATA_HOME"},
        {"$XDG_DATA_HOME/kestal", nullptr, nullptr, ""},
        {"$XDG_DATA_HOME/kestal", nullptr, "", ""},
    };
    for (const ExpandCase& c : cases) {
        EXPECT_EQ(ExpandDataDirectory(c.dir, c.xdgDataHome, c.home), c.expected)
            << c.dir << " XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
    }
}

TEST(DirOption, MakesAMissingFolderForItsOwnerOnly) {
    testing::TempDir tmp;
    const fs::path wanted = tmp.Path() / "share" / "kestal";
    // Neither "share" nor "kestal" exists yet, so both levels have to be made. The slash added
    // here must be gone from the returned path.
    const DataDirectory made = PrepareDataDirectory(wanted.string() + "/");
    ASSERT_EQ(made.error, "");
    EXPECT_EQ(made.path, wanted.string());
    EXPECT_TRUE(fs::is_directory(wanted));
    // The mask leaves out bits beyond the permissions, such as set-group-ID, and the rest must be
    // exactly 0700.
    EXPECT_EQ(fs::status(wanted).permissions() & fs::perms::all, fs::perms::owner_all);

    // A second start finds it as it is, files and all.
    std::ofstream(wanted / "current.cfg") << "x";
    EXPECT_EQ(PrepareDataDirectory(wanted.string()).path, wanted.string());
    EXPECT_TRUE(fs::exists(wanted / "current.cfg"));
}

TEST(DirOption, ReportsAFolderThatCannotBeMade) {
    testing::TempDir tmp;
    std::ofstream(tmp.Path() / "file") << "x";
    // Both paths fail because a regular file is in the way, not because of permissions, so the
    // test also holds when run as root.
    for (const fs::path& bad : {tmp.Path() / "file", tmp.Path() / "file" / "below"}) {
        const DataDirectory result = PrepareDataDirectory(bad.string());
        EXPECT_EQ(result.path, "") << bad;
        // rfind from position 0 can match only at the start, so this checks the beginning of the
        // message and leaves the system's own reason after the colon open.
        EXPECT_EQ(result.error.rfind("cannot make the data folder '" + bad.string() + "': ", 0), 0u)
            << result.error;
    }
}

TEST(DirOption, WithoutItTheWorkingDirectoryHoldsTheFiles) {
    testing::TempDir tmp;
    const fs::path before = fs::current_path();
    // The working directory belongs to the whole process, so it is put back before anything is
    // checked and before the temporary folder goes away.
    fs::current_path(tmp.Path());
    const DataDirectory here = PrepareDataDirectory("");
    fs::current_path(before);
    EXPECT_EQ(here.error, "");
    // The system reports the working directory with symbolic links resolved, and the temporary
    // path may run through one, hence canonical.
    EXPECT_EQ(fs::path(here.path), fs::canonical(tmp.Path()));
}

}  // namespace
}  // namespace kestal
