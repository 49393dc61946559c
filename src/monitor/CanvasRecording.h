// A canvas that keeps the calls made on it, to be played again on another canvas: a panel's
// last pass can be shown again without running the pass.
// Cleared and refilled in place, so that a steady panel allocates nothing per pass.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "monitor/Canvas.h"
#include "monitor/ChangedArea.h"

namespace kestal {

class CanvasRecording final : public Canvas {
  public:
    void Start(int width, int height);
    // The calls since Start, in order, on target (which has the same size).
    void Replay(Canvas& target) const;
    // The calls [from, to), after the pen, font, text colour and point the calls before from leave.
    void Replay(Canvas& target, std::size_t from, std::size_t to) const;
    std::size_t Calls() const { return calls_.size(); }
    // How many of the first calls are the same as other's, what they draw and all: none when the
    // sizes differ.
    std::size_t SameFirstCalls(const CanvasRecording& other) const;
    // The path steps the first calls draw.
    std::size_t StepsOfFirstCalls(std::size_t calls) const;
    // Whether the first call fills the whole area, so that nothing painted before shows.
    bool CoversWholeArea() const;
    // The same calls on the same size: the same pixels.
    bool SameAs(const CanvasRecording& other) const {
        return width_ == other.width_ && height_ == other.height_ && calls_ == other.calls_ &&
               texts_ == other.texts_ && pixels_ == other.pixels_ && fonts_ == other.fonts_ &&
               steps_ == other.steps_;
    }

    // A text as a drawing writes it.
    struct PlacedText {
        int x = 0, y = 0;
        std::string_view utf8;
        Font font{};
        Color color{};
    };
    // Adds to changed where the target canvas paints after other than before, which it wrote in
    // the same call: only the target knows where its glyphs lie.
    using TextChange =
        std::function<void(const PlacedText& before, const PlacedText& after, ChangedArea& changed)>;
    // Adds to changed where this drawing may paint other pixels than before: call by call, the
    // parts of the calls that differ, each drawn with its own drawing's pen, font and point. A
    // call that paints the same as before adds nothing, whatever else changed around it, since
    // everything is painted opaque. Drawings of other sizes, or whose calls are not of the same
    // kinds in the same order, differ everywhere.
    // The first sameFirstCalls calls, known to be the same as before's, are passed over.
    void AddChangesSince(const CanvasRecording& before, const TextChange& textChange, ChangedArea& changed,
                         std::size_t sameFirstCalls = 0) const;

    // What the calls before one leave it to draw with.
    struct DrawState {
        Pen pen{};
        Font font{};
        Color textColor = colors::Black;
        int x = 0, y = 0;
    };

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void FillRect(int left, int top, int right, int bottom, Color color) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Path(const PathStep* steps, int count) override;
    void TextOut(int x, int y, std::string_view utf8) override;
    Color SetTextColor(Color color) override;
    Pen SelectPen(Pen pen) override;
    Font SelectFont(Font font) override;
    void DrawPixels(int x, int y, int width, int height, const std::uint32_t* pixels) override;

  private:
    // What the first calls leave to draw with.
    DrawState StateAfter(std::size_t calls) const;
    struct Call {
        // Kept small (24 bytes): a pass records some 3000 calls, and a new pass is compared
        // with the last one.
        enum Kind { Fill, Outline, Move, Line, Path, Text, TextColor, SelectPen, SelectFont, Pixels } kind;
        // Coordinates; Text: the text's place in texts_; SelectPen: the width (the colour in
        // color); SelectFont: the font's place in fonts_; Pixels: c, the block's place in pixels_;
        // Path: a, b, its first step in steps_ and their count.
        int a = 0, b = 0, c = 0, d = 0;
        Color color{};
        bool operator==(const Call&) const = default;
    };

    // Whether n, of this drawing, makes the same call as o of other, with the same steps, text,
    // font or pixels: the same pixels, from the same pen, font and point.
    bool SameCall(const Call& n, const CanvasRecording& other, const Call& o) const;
    std::string_view TextOf(const Call& call) const {
        return std::string_view(texts_).substr(static_cast<std::size_t>(call.c),
                                               static_cast<std::size_t>(call.d));
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<Call> calls_;
    std::string texts_;
    std::vector<std::uint32_t> pixels_;  // each block: its width, its height, its pixels
    std::vector<Font> fonts_;
    std::vector<PathStep> steps_;
    Color textColor_ = colors::Black;
    Pen pen_{};
    Font font_{};
};

}  // namespace kestal
