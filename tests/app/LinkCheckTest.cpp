// The links the console refuses before it starts, and the ones it runs on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/LinkCheck.h"
#include "support/LinkFormCases.h"

namespace kestal {
namespace {

TEST(LinkProblem, RefusesExactlyTheFormsTheDriverLibraryRefuses) {
    for (const auto& c : test::LinkFormCases) {
        const auto problem = LinkProblem(c.text);
        if (c.wellFormed) {
            // The message dereferences problem, which is sound because it is evaluated only when
            // the expectation fails, and then a problem is set.
            EXPECT_FALSE(problem) << c.text << ": " << *problem;
            continue;
        }
        ASSERT_TRUE(problem) << c.text;
        EXPECT_EQ(*problem, "malformed link '" + std::string(c.text) + "'; the valid forms are " +
                                std::string(LinkForms));
    }
}

TEST(LinkProblem, AScenarioMustBeAFileTheStationCanPlay) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto dir = std::filesystem::temp_directory_path() / ("kestal-link-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string scenario = (dir / "station.txt").string();
    std::ofstream(scenario) << "modules 2\n";
    const std::string big = (dir / "big.txt").string();
    // Braces are needed: with parentheses this would declare a variable named big instead of
    // making the file. The file then grows to 1048577 bytes, one more than 1 << 20.
    std::ofstream{big};
    std::filesystem::resize_file(big, (1 << 20) + 1);

    // The folder and /dev/zero both exist, so existing is not enough: a scenario has to be a
    // regular file.
    const struct {
        std::string link;
        const char* problem;  // none: accepted
    } cases[] = {
        {"sim:" + scenario, nullptr},
        {"sim:" + dir.string(), "is not a regular file"},
        {"sim:/dev/zero", "is not a regular file"},
        {"sim:" + (dir / "missing.txt").string(), "cannot be found"},
        {"sim:" + big, "larger than a scenario can be"},
    };
    for (const auto& c : cases) {
        const auto problem = LinkProblem(c.link);
        if (!c.problem) {
            EXPECT_FALSE(problem) << c.link << ": " << *problem;
            continue;
        }
        ASSERT_TRUE(problem) << c.link;
        // Only the part of the message that tells the cases apart is compared.
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestal
