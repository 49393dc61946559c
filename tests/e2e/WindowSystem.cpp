/*
 * Runs a private X server and window manager as child processes, and learns about the windows on
 * it by running command-line X tools and reading their text. The constructor starts the server
 * first, because the window manager and the tools need the display number it reports. That number
 * is kept in display_, which is empty when start-up failed, and Run puts it before each command. A
 * tool that fails or runs out of time mostly shows as empty output, which the queries turn into
 * nullopt, an empty string or -1.
 */
#include "WindowSystem.h"

#include <csignal>
#include <cstdio>
#include <sstream>
#include <thread>

namespace kestal::e2e {

namespace {

using namespace std::chrono_literals;

// The exit status is dropped, so a command that failed and one that printed nothing look the same.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Gives -1 when the label is absent. atoi skips the blanks after it, so "Width: 900" gives 900.
int NumberAfter(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

}  // namespace

std::string WindowSystem::Missing() {
    std::string missing;
    for (const char* tool :
         {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import", "convert", "timeout"})
        if (Capture(std::string("command -v ") + tool + " 2>/dev/null").empty())
            missing += std::string(" ") + tool;
    // Each name has a space before it, so a caller can append the list straight to a word such as
    // "needs".
    return missing;
}

WindowSystem::WindowSystem() {
    // -displayfd: the server takes the first free display and writes its number to our pipe.
    server_ = std::make_unique<ConsoleProcess>(
        "/usr/bin/env",
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                 std::to_string(Width) + "x" + std::to_string(Height) + "x24", "-nolisten",
                                 "tcp"},
        "/");
    std::string number;
    // Up to 100 tries 50 ms apart, about 5 seconds. Without a number the constructor returns with
    // display_ empty, and Ready() is false.
    for (int i = 0; i < 100 && number.empty(); ++i) {
        const auto lines = server_->Lines();
        if (!lines.empty())
            number = lines.front();
        else
            std::this_thread::sleep_for(50ms);
    }
    if (number.empty()) return;
    const std::string display = ":" + number;
    windowManager_ = std::make_unique<ConsoleProcess>("/usr/bin/env", std::vector<std::string>{"openbox"},
                                                      "/", std::vector<std::string>{"DISPLAY=" + display});
    // Set before the window manager is known to be up, because Run needs it for the check below;
    // cleared again if the check never succeeds.
    display_ = display;
    for (int i = 0; i < 100; ++i) {
        // A window manager sets this property on the root window once it has taken charge; until
        // then xprop reports no window id.
        if (Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) return;
        std::this_thread::sleep_for(50ms);
    }
    display_.clear();
}

WindowSystem::~WindowSystem() {
    // The window manager goes first, as it is a client of the server. Either pointer is null if
    // the constructor returned early.
    for (auto* process : {windowManager_.get(), server_.get()}) {
        if (!process) continue;
        process->Signal(SIGTERM);
        process->Wait(5s);
    }
}

std::string WindowSystem::Run(const std::string& command) const {
    // DISPLAY and the time limit cover one command only, so a pipeline has to be wrapped in sh -c.
    return Capture("DISPLAY=" + display_ + " timeout 10 " + command + " 2>/dev/null");
}

std::optional<std::string> WindowSystem::WaitForWindow(const std::string& titlePattern, int seconds) const {
    for (int i = 0; i < seconds * 10; ++i) {
        std::istringstream ids(Run("xdotool search --onlyvisible --name '" + titlePattern + "'"));
        std::string id;
        // With several matches the first id is taken; empty output fails the read and leads to
        // another try.
        if (ids >> id) return id;
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

std::optional<ScreenRect> WindowSystem::FrameRect(const std::string& window) const {
    const std::string info = Run("xwininfo -id " + window);
    const std::string extents = Run("xprop -id " + window + " _NET_FRAME_EXTENTS");
    const int x = NumberAfter(info, "Absolute upper-left X:"),
              y = NumberAfter(info, "Absolute upper-left Y:");
    const int w = NumberAfter(info, "Width:"), h = NumberAfter(info, "Height:");
    int left = 0, right = 0, top = 0, bottom = 0;
    const auto equals = extents.find('=');
    // A failed query leaves the size at -1. The position is not tested, since a window may stand
    // at negative coordinates.
    if (w <= 0 || h <= 0 || equals == std::string::npos ||
        std::sscanf(extents.c_str() + equals + 1, "%d, %d, %d, %d", &left, &right, &top, &bottom) != 4)
        return std::nullopt;
    // xwininfo gives the inner window, and the extents come as left, right, top, bottom. Inner
    // 798x579 at 101,70 with extents 1, 1, 20, 1 gives the frame 100, 50, 900, 650.
    return ScreenRect{x - left, y - top, x + w + right, y + h + bottom};
}

void WindowSystem::Type(const std::string& window, const std::string& keys) const {
    // The keys go to whichever window has the focus, so --sync waits until this one is active.
    Run("xdotool windowactivate --sync " + window);
    Run("xdotool key --delay 100 " + keys);
}

std::string WindowSystem::PixelAt(int x, int y) const {
    const std::string text = Run("sh -c 'import -window root png:- | convert png:- -crop 1x1+" +
                                 std::to_string(x) + "+" + std::to_string(y) + " +repage -depth 8 txt:-'");
    // The first line of the txt: output is a header, so the search for the bracket starts at its
    // end.
    const auto open = text.find("(", text.find('\n'));
    const auto close = text.find(")", open);
    return open == std::string::npos || close == std::string::npos ? ""
                                                                   : text.substr(open + 1, close - open - 1);
}

int WindowSystem::FirstNonWhiteBelow(int x, int top, int bottom) const {
    const std::string text =
        Run("sh -c 'import -window root png:- | convert png:- -crop 1x" + std::to_string(bottom - top) + "+" +
            std::to_string(x) + "+" + std::to_string(top) + " +repage -depth 8 txt:-'");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        int px = 0, py = 0, r = 0, g = 0, b = 0;
        if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &px, &py, &r, &g, &b) != 5) continue;
        if (r != 255 || g != 255 || b != 255) return top + py;
    }
    return -1;
}

}  // namespace kestal::e2e
