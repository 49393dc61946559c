// The headless console's lines: the local time before the line wherever they go, a terminal, a
// pipe or a file, and the priority instead in the journal, which stamps its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

#include "app/EventLoop.h"
#include "app/Headless.h"
#include "app/OutputLines.h"

namespace kestal {
namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    // The old value is copied before the variable is set, because setting it may invalidate the
    // pointer getenv returned. The tzset call makes a new TZ take effect in local time conversions
    // at once.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The flag tells a variable that was set but empty from one that was not set at all.
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        ::setenv(name, value.c_str(), 1);
        ::tzset();
    }
    // A variable that did not exist before is removed again and not left empty, and the time zone
    // is read anew so that later tests get the original one.
    ~ScopedEnv() {
        if (hadOld_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
        ::tzset();
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

// Builds device and inode as decimal numbers with a colon between them, the form systemd uses in
// JOURNAL_STREAM.
std::string StreamId(int fd) {
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// 2026-03-01 13:05:09 UTC
constexpr std::time_t Moment = 1772370309;

TEST(OutputLines, EachSinkGetsItsOwnForm) {
    // In this notation the sign is reversed: CET-1 lies one hour ahead of UTC, without summer
    // time. 13:05:09 UTC therefore prints as 14:05:09 on any machine.
    ScopedEnv tz("TZ", "CET-1");
    struct Case {
        LineSink sink;
        LinePriority priority;
        const char* expected;
    } cases[] = {
        {LineSink::Timed, LinePriority::Error, "2026-03-01 14:05:09 link: opened"},
        {LineSink::Timed, LinePriority::Info, "2026-03-01 14:05:09 link: opened"},
        {LineSink::Journal, LinePriority::Error, "<3>link: opened"},
        {LineSink::Journal, LinePriority::Warning, "<4>link: opened"},
        {LineSink::Journal, LinePriority::Notice, "<5>link: opened"},
        {LineSink::Journal, LinePriority::Info, "<6>link: opened"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatLine(c.sink, c.priority, "link: opened", Moment), c.expected);
    // A clock the form cannot show keeps the prefix's width, so that a reader can still strip it.
    const std::string far = FormatLine(LineSink::Timed, LinePriority::Info, "link: opened", 400'000'000'000);
    // 400,000,000,000 seconds lead to about the year 14645, whose fifth digit would make the
    // prefix longer. Zeros take its place and keep the width.
    EXPECT_EQ(far, "0000-00-00 00:00:00 link: opened");
    // Ten characters of date, eight of time and two blanks, so the constant must be 20 and include
    // the blank before the text.
    EXPECT_EQ(std::string_view("2026-03-01 14:05:09 ").size(), TimePrefixBytes);
}

// Paths and names from outside: no line may act on a terminal, nor split a journal record.
TEST(OutputLines, EverySinkShowsControlsEscapedAndCutsALongLine) {
    for (const LineSink sink : {LineSink::Timed, LineSink::Journal}) {
        // The text carries an escape byte, a line break and a byte that is not valid UTF-8, one
        // for each kind of escape expected below.
        const std::string line =
            FormatLine(sink, LinePriority::Error, "cannot read /tmp/\x1b[2J\nfake: ok\xff", Moment);
        // Searched for and not compared whole, since each sink puts its own prefix in front.
        EXPECT_NE(line.find("cannot read /tmp/\\e[2J\\nfake: ok\\xFF"), std::string::npos) << line;
        const std::string huge = FormatLine(sink, LinePriority::Info, std::string(100000, 'p'), Moment);
        // The allowance covers what is added to the cut text: at most 20 bytes of time prefix and
        // 18 for the note with the original size.
        EXPECT_LT(huge.size(), MaxLineBytes + 64);
        EXPECT_NE(huge.find("... (100000 bytes)"), std::string::npos);
    }
}

TEST(OutputLines, TheJournalIsKnownByTheStreamItNames) {
    int pipeFds[2];
    // The pipe has a real device and inode to name in the variable, and the pseudo terminal below
    // stands for a console.
    ASSERT_EQ(::pipe(pipeFds), 0);
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);

    {
        ScopedEnv none("JOURNAL_STREAM", "");
        EXPECT_EQ(DetectLineSink(pipeFds[1]), LineSink::Timed);
        EXPECT_EQ(DetectLineSink(slave), LineSink::Timed);
    }
    {
        // The variable now names the pipe, so the same descriptor that was timed above must be
        // recognised as the journal.
        ScopedEnv journal("JOURNAL_STREAM", StreamId(pipeFds[1]));
        EXPECT_EQ(DetectLineSink(pipeFds[1]), LineSink::Journal);
        // Another stream (stdout redirected away from the journal in the unit) is not the journal.
        EXPECT_EQ(DetectLineSink(slave), LineSink::Timed);
        const int devNull = ::open("/dev/null", O_WRONLY);
        EXPECT_EQ(DetectLineSink(devNull), LineSink::Timed);
        ::close(devNull);
        // A descriptor that cannot be examined falls back to the timed form.
        EXPECT_EQ(DetectLineSink(-1), LineSink::Timed);
    }
    for (int fd : {pipeFds[0], pipeFds[1], master, slave}) ::close(fd);
}

TEST(OutputLines, FailureBoxesReachTheJournalAsErrors) {
    EventLoop loop;
    std::ostringstream out, err;
    HeadlessHost host(loop, out, err);
    // Both streams take the journal form, so the priority of each line can be read from its
    // prefix.
    host.SetLineSinks(LineSink::Journal, LineSink::Journal);

    host.MessageBox("The driver library is missing", "Kestal", MessageButtons::Ok, MessageIcon::Exclamation);
    host.MessageBox("Range error", "Error!", MessageButtons::Ok, MessageIcon::Error);
    host.MessageBox("Start the adaptation?", "Warning", MessageButtons::YesNo, MessageIcon::Warning);
    host.MessageBox("Scan finished", "Information", MessageButtons::Ok, MessageIcon::Information);
    // This dialog takes no text from the caller but must still leave an error line, the fifth one
    // expected below.
    host.ShowLinkErrorDialog();
    host.Observe(ModeObserved{ModeDetecting});
    host.Observe(FileProblemObserved{"protocol.dat: events cannot be written (Read-only file system)"});
    // The true marks the problem as over, which lowers the line from error to notice.
    host.Observe(FileProblemObserved{"protocol.dat: events are written again; 3 written late", true});

    std::istringstream lines(err.str());
    std::string line;
    const char* prefixes[] = {"<3>Kestal: The driver", "<3>Error!: Range", "<4>Warning: Start",
                              "<5>Information: Scan", "<3>Error!: "};
    // Lines are taken in the order of the calls, so a missing or swapped box shows up at its own
    // prefix.
    for (const char* prefix : prefixes) {
        ASSERT_TRUE(std::getline(lines, line)) << prefix;
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    }
    // No sixth line may follow: what was observed goes to the other stream and the boxes stay out
    // of that one.
    EXPECT_FALSE(std::getline(lines, line)) << line;
    EXPECT_EQ(out.str(),
              "<6>mode: Detecting\n"
              "<3>protocol.dat: events cannot be written (Read-only file system)\n"
              "<5>protocol.dat: events are written again; 3 written late\n");
}

}  // namespace
}  // namespace kestal
