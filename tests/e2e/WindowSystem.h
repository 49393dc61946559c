// A private X display (Xvfb) with a window manager (openbox) for end-to-end tests of the
// windowed console, and the X tools that look at it. Every tool call has a time limit.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ConsoleProcess.h"

namespace kestal::e2e {

struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << r.left << " " << r.top << " " << r.right << " " << r.bottom;
}

class WindowSystem {
  public:
    static constexpr int Width = 1280;
    static constexpr int Height = 800;

    // Empty when everything needed is installed; otherwise what is missing.
    static std::string Missing();

    // Starts Xvfb on a free display and openbox on it; Ready() tells whether both came up.
    WindowSystem();
    ~WindowSystem();
    bool Ready() const { return !display_.empty(); }
    const std::string& Display() const { return display_; }

    // A tool run on the display; its standard output.
    std::string Run(const std::string& command) const;
    // The id of a visible window whose title matches the pattern, waiting up to seconds.
    std::optional<std::string> WaitForWindow(const std::string& titlePattern, int seconds) const;
    // The window's outer frame (the window manager's decorations included), screen coordinates.
    std::optional<ScreenRect> FrameRect(const std::string& window) const;
    // Keys typed into the window (xdotool key names).
    void Type(const std::string& window, const std::string& keys) const;
    // The screen's pixels as "r,g,b" of one point, from a fresh capture.
    std::string PixelAt(int x, int y) const;
    // The first y from top downwards at x whose pixel is not white, or -1.
    int FirstNonWhiteBelow(int x, int top, int bottom) const;

  private:
    std::unique_ptr<ConsoleProcess> server_;
    std::unique_ptr<ConsoleProcess> windowManager_;
    std::string display_;
};

}  // namespace kestal::e2e
