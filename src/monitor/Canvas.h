// Drawing as the panel and view algorithms assume it: solid fills, Rectangle outlines with
// the current pen and a white fill, MoveTo/LineTo with the current pen, text at a top-left
// point on an opaque white background. Right and bottom edges are exclusive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace kestal {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    // One comparison, not three: spans are batched by colour.
    bool operator==(const Color& o) const { return Packed() == o.Packed(); }
    constexpr std::uint32_t Packed() const { return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b; }
};

namespace colors {
inline constexpr Color Black{0, 0, 0};
inline constexpr Color White{255, 255, 255};
inline constexpr Color Red{255, 0, 0};
inline constexpr Color Blue{0, 0, 255};
inline constexpr Color Green{0, 128, 0};
inline constexpr Color Brown{165, 42, 42};
inline constexpr Color PanelBackground{176, 196, 222};
}  // namespace colors

struct Pen {
    Color color = colors::Black;
    int width = 1;
    bool operator==(const Pen&) const = default;
};

// A font by face and pixel size; an empty face is the system font.
struct Font {
    std::string_view face;
    int height = 0;
    int width = 0;
    bool bold = false;
    bool operator==(const Font&) const = default;
};

// A step of a path: a line from the current point to (x, y), or a move there. Trivial, as the
// passes' arrays of a thousand steps and more are neither cleared first nor copied one by one.
struct PathStep {
    int x, y;
    bool move;
    bool operator==(const PathStep&) const = default;
};
static_assert(std::is_trivial_v<PathStep>);

class Canvas {
  public:
    virtual ~Canvas() = default;
    virtual int Width() const = 0;  // client area
    virtual int Height() const = 0;
    virtual void FillRect(int left, int top, int right, int bottom, Color color) = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // The steps in order, each a MoveTo or a LineTo: a trace of hundreds of points in one call.
    virtual void Path(const PathStep* steps, int count) {
        for (int i = 0; i < count; ++i) {
            if (steps[i].move)
                MoveTo(steps[i].x, steps[i].y);
            else
                LineTo(steps[i].x, steps[i].y);
        }
    }
    virtual void TextOut(int x, int y, std::string_view utf8) = 0;
    virtual Color SetTextColor(Color color) = 0;  // returns the previous colour
    virtual Pen SelectPen(Pen pen) = 0;           // returns the previous pen
    virtual Font SelectFont(Font font) = 0;       // returns the previous font
    // A block of pixels with its top-left corner at (x, y), row by row, each 0xffRRGGBB. By
    // default each row's runs of one colour are filled; a canvas over an image copies them.
    virtual void DrawPixels(int x, int y, int width, int height, const std::uint32_t* pixels) {
        for (int row = 0; row < height; ++row) {
            const std::uint32_t* p = pixels + static_cast<std::ptrdiff_t>(row) * width;
            for (int run = 0, end = 0; run < width; run = end) {
                while (end < width && p[end] == p[run]) ++end;
                FillRect(x + run, y + row, x + end, y + row + 1, PixelColor(p[run]));
            }
        }
    }
    static constexpr Color PixelColor(std::uint32_t pixel) {
        return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                static_cast<std::uint8_t>(pixel)};
    }
    static constexpr std::uint32_t PixelOf(Color c) {
        return 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
};

}  // namespace kestal
