#include "monitor/CanvasRecording.h"

#include <utility>

namespace kestal {

void CanvasRecording::Start(int width, int height) {
    width_ = width;
    height_ = height;
    calls_.clear();
    texts_.clear();
    pixels_.clear();
    textColor_ = colors::Black;
    pen_ = Pen{};
    font_ = Font{};
}

void CanvasRecording::Replay(Canvas& target) const {
    for (const Call& call : calls_) {
        switch (call.kind) {
            case Call::Fill:
                target.FillRect(call.a, call.b, call.c, call.d, call.color);
                break;
            case Call::Outline:
                target.Rectangle(call.a, call.b, call.c, call.d);
                break;
            case Call::Move:
                target.MoveTo(call.a, call.b);
                break;
            case Call::Line:
                target.LineTo(call.a, call.b);
                break;
            case Call::Text:
                target.TextOut(call.a, call.b,
                               std::string_view(texts_).substr(static_cast<std::size_t>(call.c),
                                                               static_cast<std::size_t>(call.d)));
                break;
            case Call::TextColor:
                target.SetTextColor(call.color);
                break;
            case Call::SelectPen:
                target.SelectPen(call.pen);
                break;
            case Call::SelectFont:
                target.SelectFont(call.font);
                break;
            case Call::Pixels: {
                const std::uint32_t* block = pixels_.data() + call.c;
                target.DrawPixels(call.a, call.b, static_cast<int>(block[0]), static_cast<int>(block[1]),
                                  block + 2);
                break;
            }
        }
    }
}

bool CanvasRecording::CoversWholeArea() const {
    if (calls_.empty() || calls_.front().kind != Call::Fill) return false;
    const Call& fill = calls_.front();
    return fill.a <= 0 && fill.b <= 0 && fill.c >= width_ && fill.d >= height_;
}

void CanvasRecording::FillRect(int left, int top, int right, int bottom, Color color) {
    calls_.push_back({Call::Fill, left, top, right, bottom, color});
}

void CanvasRecording::Rectangle(int left, int top, int right, int bottom) {
    calls_.push_back({Call::Outline, left, top, right, bottom});
}

void CanvasRecording::MoveTo(int x, int y) {
    calls_.push_back({Call::Move, x, y});
}

void CanvasRecording::LineTo(int x, int y) {
    calls_.push_back({Call::Line, x, y});
}

void CanvasRecording::TextOut(int x, int y, std::string_view utf8) {
    calls_.push_back({Call::Text, x, y, static_cast<int>(texts_.size()), static_cast<int>(utf8.size())});
    texts_.append(utf8);
}

Color CanvasRecording::SetTextColor(Color color) {
    calls_.push_back({Call::TextColor, 0, 0, 0, 0, color});
    return std::exchange(textColor_, color);
}

Pen CanvasRecording::SelectPen(Pen pen) {
    calls_.push_back({Call::SelectPen, 0, 0, 0, 0, {}, pen});
    return std::exchange(pen_, pen);
}

Font CanvasRecording::SelectFont(Font font) {
    calls_.push_back({Call::SelectFont, 0, 0, 0, 0, {}, {}, font});
    return std::exchange(font_, font);
}

void CanvasRecording::DrawPixels(int x, int y, int width, int height, const std::uint32_t* pixels) {
    if (width <= 0 || height <= 0) return;
    calls_.push_back({Call::Pixels, x, y, static_cast<int>(pixels_.size())});
    pixels_.push_back(static_cast<std::uint32_t>(width));
    pixels_.push_back(static_cast<std::uint32_t>(height));
    pixels_.insert(pixels_.end(), pixels, pixels + static_cast<std::ptrdiff_t>(width) * height);
}

}  // namespace kestal
