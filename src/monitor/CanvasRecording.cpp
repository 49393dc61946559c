/*
 * Keeps drawing calls as a list that can be replayed on another canvas or compared with an earlier
 * list to find the area that changed. Texts, path steps, fonts and pixel blocks lie in arrays of
 * their own, and a call holds the offset of its part. Start empties everything, and the drawing
 * methods then append in order. Lines, outlines and texts depend on the point, pen, font and
 * colour set by calls before them, so a partial replay and a comparison first rebuild that state
 * with StateAfter.
 */
#include "monitor/CanvasRecording.h"

#include <algorithm>
#include <utility>

namespace kestal {

namespace {

using Box = ChangedArea::Box;

using DrawState = CanvasRecording::DrawState;

bool IsEmpty(const Box& b) {
    return b.right <= b.left || b.bottom <= b.top;
}

// A line of one pixel along a row or a column: one span.
bool IsSpan(const DrawState& s, int x, int y) {
    return s.pen.width <= 1 && (x == s.x || y == s.y);
}

// The pixels a line from the current point may paint: a span leaves out its end point, a line of
// one pixel keeps to the box of its ends, a wider pen reaches its width around them.
Box LineBox(const DrawState& s, int x, int y) {
    if (IsSpan(s, x, y)) {
        if (x == s.x && y == s.y) return {};
        // The last pixel painted is one short of the end, on the side of the start. From (10, 20)
        // up to (10, 15) lastY is 16, and the box covers rows 16 to 20 of column 10.
        const int lastX = x - (x > s.x) + (x < s.x), lastY = y - (y > s.y) + (y < s.y);
        return {std::min(s.x, lastX), std::min(s.y, lastY), std::max(s.x, lastX) + 1,
                std::max(s.y, lastY) + 1};
    }
    // A slanted thin line keeps both its ends in the box; a pen of width 3 widens the box by 3 on
    // each side.
    const int reach = s.pen.width <= 1 ? 0 : s.pen.width;
    return {std::min(s.x, x) - reach, std::min(s.y, y) - reach, std::max(s.x, x) + 1 + reach,
            std::max(s.y, y) + 1 + reach};
}

// The part of a outside b, in up to four boxes.
void AddOutside(ChangedArea& changed, const Box& a, const Box& b) {
    if (IsEmpty(a)) return;
    // The part the two boxes share; it comes out empty when they lie apart, and then all of a is
    // outside b.
    const Box in{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    if (IsEmpty(in)) {
        changed.Add(a);
        return;
    }
    // The strips above and below take the full width of a, those left and right only the shared
    // rows, so none overlap. For a = {0, 0, 10, 10} and b = {4, 4, 20, 20} they are {0, 0, 10, 4}
    // and {0, 4, 4, 10}, the other two being empty.
    changed.Add({a.left, a.top, a.right, in.top});
    changed.Add({a.left, in.bottom, a.right, a.bottom});
    changed.Add({a.left, in.top, in.left, in.bottom});
    changed.Add({in.right, in.top, a.right, in.bottom});
}

// Two boxes painted in one colour differ only where one of them lies without the other.
void AddDifference(ChangedArea& changed, const Box& a, const Box& b) {
    // The boxes must touch or overlap in their rows; for boxes further apart the strips between
    // tops and bottoms would take in the gap, which neither painted. A bar over rows 100 to 200
    // that shrinks to 120 to 200 adds only rows 100 to 120.
    if (a.left == b.left && a.right == b.right && !IsEmpty(a) && !IsEmpty(b) && a.top <= b.bottom &&
        b.top <= a.bottom) {
        // The same columns, as a bar that grew or shrank: the rows between the tops and between
        // the bottoms.
        changed.Add({a.left, std::min(a.top, b.top), a.right, std::max(a.top, b.top)});
        changed.Add({a.left, std::min(a.bottom, b.bottom), a.right, std::max(a.bottom, b.bottom)});
        return;
    }
    AddOutside(changed, a, b);
    AddOutside(changed, b, a);
}

// Adds where a step painted, before and now, when the two may differ, and moves both points on.
void CompareStep(DrawState& was, DrawState& now, PathStep o, PathStep n, ChangedArea& changed) {
    // Both lines must also run the same way with the same thin pen, or the rows they share would
    // not be painted alike.
    if (!o.move && !n.move && o.x == n.x && o.x == was.x && was.x == now.x && was.y == now.y &&
        was.pen == now.pen && was.pen.width <= 1 && (o.y > was.y) == (n.y > was.y) && o.y != was.y &&
        n.y != was.y) {
        // Two bars up or down the same column from the same point, the end left out: they differ
        // in the rows between their ends. Most steps of a spectrum are such.
        const int shift = o.y > was.y ? 0 : 1;
        if (o.y != n.y) changed.Add({o.x, std::min(o.y, n.y) + shift, o.x + 1, std::max(o.y, n.y) + shift});
        was.y = o.y;
        now.y = n.y;
        return;
    }
    // One side drew a line where the other only moved, so just the drawn line can have left
    // pixels.
    if (o.move != n.move) {
        if (!o.move) changed.Add(LineBox(was, o.x, o.y));
        if (!n.move) changed.Add(LineBox(now, n.x, n.y));
    } else if (o.move) {
        // a move paints nothing
    } else if (o.x == n.x && o.y == n.y && was.x == now.x && was.y == now.y && was.pen == now.pen) {
        // the same line
    } else if (IsSpan(was, o.x, o.y) && IsSpan(now, n.x, n.y) && was.pen.color == now.pen.color) {
        // Two spans of one colour paint the same pixels wherever they overlap, so the overlap
        // needs no repainting.
        AddDifference(changed, LineBox(was, o.x, o.y), LineBox(now, n.x, n.y));
    } else {
        // Other pens or slanted lines: which pixels they share is not worked out, so both boxes
        // are added whole.
        changed.Add(LineBox(was, o.x, o.y));
        changed.Add(LineBox(now, n.x, n.y));
    }
    // Both points move on even for equal steps and moves, since the next line starts from them.
    was.x = o.x;
    was.y = o.y;
    now.x = n.x;
    now.y = n.y;
}

// Adds every line of a path, from the current point on, and moves the point to its end.
void AddPath(DrawState& s, const PathStep* steps, int count, ChangedArea& changed) {
    for (int k = 0; k < count; ++k) {
        if (!steps[k].move) changed.Add(LineBox(s, steps[k].x, steps[k].y));
        // A move changes the point as a line does; without it the next line's box would start at
        // the wrong place.
        s.x = steps[k].x;
        s.y = steps[k].y;
    }
}

}  // namespace

void CanvasRecording::Start(int width, int height) {
    width_ = width;
    height_ = height;
    // The calls and the arrays they point into are emptied together, as old offsets would mean
    // nothing in new arrays.
    calls_.clear();
    texts_.clear();
    pixels_.clear();
    fonts_.clear();
    steps_.clear();
    textColor_ = colors::Black;
    pen_ = Pen{};
    font_ = Font{};
}

void CanvasRecording::Replay(Canvas& target) const {
    Replay(target, 0, calls_.size());
}

// Finds the state by running through the calls from the first, painting nothing. A number beyond
// the recording gives the state at its end.
CanvasRecording::DrawState CanvasRecording::StateAfter(std::size_t calls) const {
    DrawState state;
    for (std::size_t i = 0; i < calls && i < calls_.size(); ++i) {
        const Call& call = calls_[i];
        if (call.kind == Call::Move || call.kind == Call::Line) {
            state.x = call.a;
            state.y = call.b;
        } else if (call.kind == Call::Path) {
            // A path leaves the point at its last step: one starting at step 10 with 5 steps ends
            // at step 14. Path records no empty path, so there is such a step.
            state.x = steps_[static_cast<std::size_t>(call.a + call.b - 1)].x;
            state.y = steps_[static_cast<std::size_t>(call.a + call.b - 1)].y;
        } else if (call.kind == Call::TextColor) {
            state.textColor = call.color;
        } else if (call.kind == Call::SelectPen) {
            state.pen = Pen{call.color, call.a};
        } else if (call.kind == Call::SelectFont) {
            state.font = fonts_[static_cast<std::size_t>(call.a)];
        }
    }
    return state;
}

void CanvasRecording::Replay(Canvas& target, std::size_t from, std::size_t to) const {
    to = std::min(to, calls_.size());
    // The skipped calls would have set the pen, font, colour and point, so they are set here
    // first. From the first call nothing is skipped, and the target's own state stands.
    if (from > 0 && from < to) {
        const DrawState state = StateAfter(from);
        target.SelectPen(state.pen);
        target.SelectFont(state.font);
        target.SetTextColor(state.textColor);
        target.MoveTo(state.x, state.y);
    }
    for (std::size_t i = from; i < to; ++i) {
        const Call& call = calls_[i];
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
            case Call::Path:
                target.Path(steps_.data() + call.a, call.b);
                break;
            case Call::Text:
                target.TextOut(call.a, call.b, TextOf(call));
                break;
            case Call::TextColor:
                target.SetTextColor(call.color);
                break;
            case Call::SelectPen:
                target.SelectPen(Pen{call.color, call.a});
                break;
            case Call::SelectFont:
                target.SelectFont(fonts_[static_cast<std::size_t>(call.a)]);
                break;
            case Call::Pixels: {
                // A block starts with its width and height, followed by the pixels row by row.
                const std::uint32_t* block = pixels_.data() + call.c;
                target.DrawPixels(call.a, call.b, static_cast<int>(block[0]), static_cast<int>(block[1]),
                                  block + 2);
                break;
            }
        }
    }
}

// Compares what two calls say, not where their data lies: equal texts or paths may have other
// offsets when something before them grew. The state a call is drawn with is not compared.
bool CanvasRecording::SameCall(const Call& n, const CanvasRecording& other, const Call& o) const {
    if (n.kind != o.kind) return false;
    switch (n.kind) {
        case Call::Path:
            // The counts are compared first, which also keeps std::equal within the other path's
            // steps.
            return n.b == o.b &&
                   std::equal(steps_.begin() + n.a, steps_.begin() + n.a + n.b, other.steps_.begin() + o.a);
        case Call::Text:
            return n.a == o.a && n.b == o.b && TextOf(n) == other.TextOf(o);
        case Call::SelectFont:
            return fonts_[static_cast<std::size_t>(n.a)] == other.fonts_[static_cast<std::size_t>(o.a)];
        case Call::Pixels: {
            const std::uint32_t* block = pixels_.data() + n.c;
            const std::uint32_t* last = other.pixels_.data() + o.c;
            const auto size = 2 + static_cast<std::ptrdiff_t>(block[0]) * block[1];
            // Equal width and height mean blocks of equal length, so the pixels are compared only
            // after these match.
            return n.a == o.a && n.b == o.b && block[0] == last[0] && block[1] == last[1] &&
                   std::equal(block, block + size, last);
        }
        default:
            return n == o;
    }
}

// Counts the calls at the start that are the same in both recordings. Recordings of different
// sizes share none, whatever their calls.
std::size_t CanvasRecording::SameFirstCalls(const CanvasRecording& other) const {
    if (width_ != other.width_ || height_ != other.height_) return 0;
    const std::size_t most = std::min(calls_.size(), other.calls_.size());
    std::size_t i = 0;
    while (i < most && SameCall(calls_[i], other, other.calls_[i])) ++i;
    return i;
}

// Steps are stored in the order of their calls, so the first path at or after the given call
// begins where the steps of the earlier ones end. With no such path, all steps belong to the first
// calls.
std::size_t CanvasRecording::StepsOfFirstCalls(std::size_t calls) const {
    for (std::size_t i = calls; i < calls_.size(); ++i)
        if (calls_[i].kind == Call::Path) return static_cast<std::size_t>(calls_[i].a);
    return steps_.size();
}

// Walks both recordings call by call, keeping a drawing state for each, and adds the area where
// their pixels may differ. sameFirstCalls must be no more than SameFirstCalls gives for the two,
// since those calls are skipped and one state is taken for both.
void CanvasRecording::AddChangesSince(const CanvasRecording& before, const TextChange& textChange,
                                      ChangedArea& changed, std::size_t sameFirstCalls) const {
    // Calls are paired by their position in the list, which needs equal counts. When only one
    // recording starts by filling everything, its background has no counterpart in the other, so
    // the whole area is added.
    if (width_ != before.width_ || height_ != before.height_ || calls_.size() != before.calls_.size() ||
        CoversWholeArea() != before.CoversWholeArea()) {
        changed.AddWhole();
        return;
    }
    // The same calls leave the same pen, font, colour and point.
    DrawState was = StateAfter(sameFirstCalls), now = was;
    for (std::size_t i = sameFirstCalls; i < calls_.size(); ++i) {
        const Call& o = before.calls_[i];
        const Call& n = calls_[i];
        if (o.kind != n.kind) {
            changed.AddWhole();
            return;
        }
        switch (n.kind) {
            case Call::Fill:
                if (o.a == n.a && o.b == n.b && o.c == n.c && o.d == n.d && o.color == n.color) break;
                if (o.color == n.color) {
                    // In one colour the shared part looks the same, so a bar that grew adds only
                    // the new rows.
                    AddDifference(changed, {o.a, o.b, o.c, o.d}, {n.a, n.b, n.c, n.d});
                } else {
                    changed.Add({o.a, o.b, o.c, o.d});
                    changed.Add({n.a, n.b, n.c, n.d});
                }
                break;
            case Call::Outline:
                // An outline is drawn with the current pen, so the same rectangle with another pen
                // counts as changed.
                if (!(o == n && was.pen == now.pen)) {
                    changed.Add({o.a, o.b, o.c, o.d});
                    changed.Add({n.a, n.b, n.c, n.d});
                }
                break;
            case Call::Move:
            case Call::Line:
                // Single moves and lines are compared as paths of one step, which also moves both
                // points on.
                CompareStep(was, now, {o.a, o.b, n.kind == Call::Move}, {n.a, n.b, n.kind == Call::Move},
                            changed);
                break;
            case Call::Path: {
                const PathStep* last = before.steps_.data() + o.a;
                const PathStep* steps = steps_.data() + n.a;
                // Equal steps paint equal pixels only from the same point with the same pen, and
                // SameCall looks at neither.
                if (was.x == now.x && was.y == now.y && was.pen == now.pen && SameCall(n, before, o)) {
                    // CompareStep is passed over here, so the points are moved to the path's end
                    // by hand.
                    was.x = now.x = steps[n.b - 1].x;
                    was.y = now.y = steps[n.b - 1].y;
                    break;
                }
                if (o.b == n.b) {
                    // Step k is compared with step k, so a trace with a few changed points adds
                    // only the areas around those.
                    for (int k = 0; k < n.b; ++k) CompareStep(was, now, last[k], steps[k], changed);
                    break;
                }
                // Paths of other lengths: everything each painted.
                AddPath(was, last, o.b, changed);
                AddPath(now, steps, n.b, changed);
                break;
            }
            case Call::Text: {
                const PlacedText last{o.a, o.b, before.TextOf(o), was.font, was.textColor};
                const PlacedText next{n.a, n.b, TextOf(n), now.font, now.textColor};
                // The call does not tell how much room a text takes, so textChange decides what to
                // add, given the font and colour each text was drawn with.
                if (!(last.utf8 == next.utf8 && o.a == n.a && o.b == n.b && last.font == next.font &&
                      last.color == next.color))
                    textChange(last, next, changed);
                break;
            }
            case Call::TextColor:
                // A change of colour, pen or font adds no area itself; it counts once something is
                // drawn with it.
                was.textColor = o.color;
                now.textColor = n.color;
                break;
            case Call::SelectPen:
                was.pen = Pen{o.color, o.a};
                now.pen = Pen{n.color, n.a};
                break;
            case Call::SelectFont:
                was.font = before.fonts_[static_cast<std::size_t>(o.a)];
                now.font = fonts_[static_cast<std::size_t>(n.a)];
                break;
            case Call::Pixels: {
                if (SameCall(n, before, o)) break;
                const std::uint32_t* last = before.pixels_.data() + o.c;
                const std::uint32_t* block = pixels_.data() + n.c;
                // The block may have moved or changed its size, so both its old and its new place
                // are added.
                changed.Add({o.a, o.b, o.a + static_cast<int>(last[0]), o.b + static_cast<int>(last[1])});
                changed.Add({n.a, n.b, n.a + static_cast<int>(block[0]), n.b + static_cast<int>(block[1])});
                break;
            }
            default:  // a call whose pixels are not known here
                changed.AddWhole();
                return;
        }
    }
}

// Looks at the first call only; a fill of everything that comes later does not count. As right and
// bottom are exclusive, an area of 640 by 480 needs a fill reaching 640 and 480.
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

void CanvasRecording::Path(const PathStep* steps, int count) {
    // An empty path is not recorded, because the readers of a path take its last step as the new
    // point.
    if (count <= 0) return;
    // The offset is taken before the steps are added: after a path of 512 steps the next starts at
    // 512.
    calls_.push_back({Call::Path, static_cast<int>(steps_.size()), count});
    steps_.insert(steps_.end(), steps, steps + count);
}

void CanvasRecording::TextOut(int x, int y, std::string_view utf8) {
    // The length is in bytes of UTF-8, not in characters, to match the offsets into texts_.
    calls_.push_back({Call::Text, x, y, static_cast<int>(texts_.size()), static_cast<int>(utf8.size())});
    texts_.append(utf8);
}

Color CanvasRecording::SetTextColor(Color color) {
    calls_.push_back({Call::TextColor, 0, 0, 0, 0, color});
    // No real canvas answers here, so the recording remembers the last colour itself to return the
    // previous one; the pen and font work alike.
    return std::exchange(textColor_, color);
}

Pen CanvasRecording::SelectPen(Pen pen) {
    calls_.push_back({Call::SelectPen, pen.width, 0, 0, 0, pen.color});
    return std::exchange(pen_, pen);
}

Font CanvasRecording::SelectFont(Font font) {
    calls_.push_back({Call::SelectFont, static_cast<int>(fonts_.size())});
    fonts_.push_back(font);
    return std::exchange(font_, font);
}

void CanvasRecording::DrawPixels(int x, int y, int width, int height, const std::uint32_t* pixels) {
    // A block without pixels paints nothing and is left out.
    if (width <= 0 || height <= 0) return;
    calls_.push_back({Call::Pixels, x, y, static_cast<int>(pixels_.size())});
    pixels_.push_back(static_cast<std::uint32_t>(width));
    pixels_.push_back(static_cast<std::uint32_t>(height));
    // The product is formed in ptrdiff_t rather than int. With its two leading numbers a block of
    // 4 by 3 takes 14 entries.
    pixels_.insert(pixels_.end(), pixels, pixels + static_cast<std::ptrdiff_t>(width) * height);
}

}  // namespace kestal
