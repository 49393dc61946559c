// A canvas that remembers every drawing call, so tests can check geometry exactly.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "monitor/Canvas.h"

namespace kestal::testing {

// One drawing call, together with the pen selected at that moment, so a later SelectPen() does not
// change what was recorded.
struct Op {
    enum Kind { Fill, Outline, Move, Line, Text } kind;
    int left = 0, top = 0, right = 0, bottom = 0;  // Move/Line/Text use left, top
    Color color{};                                 // Fill: the fill; Text: the text colour
    Pen pen{};                                     // the pen in force
    std::string text;
};

// Holds the corners just as they were passed to the canvas; the comparison lets tests check whole
// lists of boxes at once.
struct Box {
    int left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

class RecordingCanvas : public Canvas {
  public:
    // The size is only reported to the drawing code. Nothing is clipped to it, so calls outside
    // the area are recorded too.
    RecordingCanvas(int width = 240, int height = 100) : width_(width), height_(height) {}

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void FillRect(int l, int t, int r, int b, Color c) override {
        ops.push_back({Op::Fill, l, t, r, b, c, pen_, {}});
    }
    void Rectangle(int l, int t, int r, int b) override {
        ops.push_back({Op::Outline, l, t, r, b, {}, pen_, {}});
    }
    void MoveTo(int x, int y) override { ops.push_back({Op::Move, x, y, 0, 0, {}, pen_, {}}); }
    void LineTo(int x, int y) override { ops.push_back({Op::Line, x, y, 0, 0, {}, pen_, {}}); }
    // The text is copied because the view may point to a buffer that is gone by the time a test
    // looks at it.
    void TextOut(int x, int y, std::string_view s) override {
        ops.push_back({Op::Text, x, y, 0, 0, textColor_, pen_, std::string(s)});
    }
    // The three setters return the previous value, which lets drawing code put it back; the
    // Restored checks below depend on that.
    Color SetTextColor(Color c) override { return std::exchange(textColor_, c); }
    Pen SelectPen(Pen p) override { return std::exchange(pen_, p); }
    Font SelectFont(Font f) override { return std::exchange(font_, f); }

    std::vector<Box> Fills(Color c) const {
        std::vector<Box> boxes;
        for (const Op& op : ops)
            if (op.kind == Op::Fill && op.color == c) boxes.push_back({op.left, op.top, op.right, op.bottom});
        return boxes;
    }
    std::vector<Box> Outlines() const {
        std::vector<Box> boxes;
        for (const Op& op : ops)
            if (op.kind == Op::Outline) boxes.push_back({op.left, op.top, op.right, op.bottom});
        return boxes;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Op& op : ops)
            if (op.kind == Op::Text) texts.push_back(op.text);
        return texts;
    }
    // Returns the first match, or null if there is none. The pointer leads into ops, so further
    // drawing, Clear() or the end of the canvas makes it invalid; the same holds for TextAt().
    const Op* FindText(std::string_view s) const {
        for (const Op& op : ops)
            if (op.kind == Op::Text && op.text == s) return &op;
        return nullptr;
    }
    // The text written at (x, y); the last one when several share the place.
    const Op* TextAt(int x, int y) const {
        const Op* found = nullptr;
        for (const Op& op : ops)
            if (op.kind == Op::Text && op.left == x && op.top == y) found = &op;
        return found;
    }
    int CountTextsAt(int x, int y) const {
        int n = 0;
        // Each comparison adds 0 or 1, so texts drawn over one another are all counted.
        for (const Op& op : ops) n += op.kind == Op::Text && op.left == x && op.top == y;
        return n;
    }
    int Count(Op::Kind kind) const {
        int n = 0;
        for (const Op& op : ops) n += op.kind == kind;
        return n;
    }
    // Compares with the values a new canvas starts with, so it is meaningful only if the drawing
    // began in that state.
    bool PenRestored() const { return pen_ == Pen{}; }
    bool TextColorRestored() const { return textColor_ == colors::Black; }
    bool FontRestored() const { return font_ == Font{}; }
    // Drops the recorded calls but keeps pen, text colour and font, so anything left unrestored in
    // one pass still shows after the next.
    void Clear() { ops.clear(); }

    // In the order of the calls; a search for a move followed by its line relies on that.
    std::vector<Op> ops;

  private:
    int width_, height_;
    Color textColor_ = colors::Black;
    Pen pen_{};
    Font font_{};
};

}  // namespace kestal::testing
