// A recorded drawing played again makes the same calls as the drawing made directly, and two
// recordings compare equal exactly when they would draw the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "monitor/CanvasRecording.h"

namespace kestal {
namespace {

// Writes every call down, with the values it hands back.
class CallLog final : public Canvas {
  public:
    int Width() const override { return 240; }
    int Height() const override { return 100; }
    void FillRect(int l, int t, int r, int b, Color c) override { Write("fill", l, t, r, b, c.r, c.g, c.b); }
    void Rectangle(int l, int t, int r, int b) override { Write("rect", l, t, r, b); }
    void MoveTo(int x, int y) override { Write("move", x, y); }
    void LineTo(int x, int y) override { Write("line", x, y); }
    void TextOut(int x, int y, std::string_view s) override {
        Write("text", x, y);
        calls.back() += " " + std::string(s);
    }
    Color SetTextColor(Color c) override {
        Write("colour", c.r, c.g, c.b);
        return std::exchange(colour_, c);
    }
    Pen SelectPen(Pen p) override {
        Write("pen", p.color.r, p.width);
        return std::exchange(pen_, p);
    }
    Font SelectFont(Font f) override {
        Write("font", f.height, f.width, f.bold);
        calls.back() += " " + std::string(f.face);
        return std::exchange(font_, f);
    }
    std::vector<std::string> calls;

  private:
    template <class... Args>
    void Write(const char* what, Args... args) {
        std::string line = what;
        ((line += " " + std::to_string(args)), ...);
        calls.push_back(line);
    }
    Color colour_{};
    Pen pen_{};
    Font font_{};
};

// Every kind of call, with selections put back as the drawing code does.
void Draw(Canvas& c, std::string_view level) {
    c.FillRect(0, 0, c.Width(), c.Height(), colors::PanelBackground);
    const Pen pen = c.SelectPen({colors::Red, 2});
    c.Rectangle(3, 3, 100, 20);
    c.MoveTo(5, 5);
    c.LineTo(50, 18);
    c.SelectPen(pen);
    const Font font = c.SelectFont({"Arial Cyr", 14, 6, true});
    const Color colour = c.SetTextColor(colors::Blue);
    c.TextOut(4, 30, level);
    c.TextOut(4, 44, "");
    c.TextOut(4, 58, "45.00%");
    c.SetTextColor(colour);
    c.SelectFont(font);
    c.TextOut(4, 72, level);
    // Two rows of a block of pixels: the second has runs of two colours.
    const std::uint32_t pixels[] = {0xff102030, 0xff102030, 0xff102030, 0xffff0000, 0xffff0000, 0xff0000ff};
    c.DrawPixels(200, 90, 3, 2, pixels);
}

TEST(CanvasRecording, PlaysAgainTheCallsOfTheDrawing) {
    CallLog direct;
    Draw(direct, "15 (06)дБ");
    CanvasRecording recording;
    recording.Start(direct.Width(), direct.Height());
    Draw(recording, "15 (06)дБ");
    CallLog replayed;
    recording.Replay(replayed);
    EXPECT_EQ(replayed.calls, direct.calls);
    // The block arrives as fills of its runs, row by row.
    const std::vector<std::string> tail(direct.calls.end() - 3, direct.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"fill 200 90 203 91 16 32 48", "fill 200 91 202 92 255 0 0",
                                              "fill 202 91 203 92 0 0 255"}));
    // From the middle on: first what the calls before leave to draw with, then the calls.
    CallLog part;
    recording.Replay(part, 5, 9);
    CallLog want;
    want.SelectPen({colors::Red, 2});
    want.SelectFont({});
    want.SetTextColor(colors::Black);
    want.MoveTo(50, 18);
    want.calls.insert(want.calls.end(), direct.calls.begin() + 5, direct.calls.begin() + 9);
    EXPECT_EQ(part.calls, want.calls);
    // And again after a fresh start: nothing of the earlier drawing is left.
    recording.Start(direct.Width(), direct.Height());
    Draw(recording, "15 (06)дБ");
    CallLog again;
    recording.Replay(again);
    EXPECT_EQ(again.calls, direct.calls);
}

TEST(CanvasRecording, SameOnlyForTheSameCallsOnTheSameSize) {
    const auto record = [](int width, std::string_view level) {
        CanvasRecording r;
        r.Start(width, 100);
        Draw(r, level);
        return r;
    };
    EXPECT_TRUE(record(240, "15 (06)дБ").SameAs(record(240, "15 (06)дБ")));
    EXPECT_FALSE(record(240, "15 (06)дБ").SameAs(record(240, "15 (07)дБ")));
    EXPECT_FALSE(record(240, "15 (06)дБ").SameAs(record(241, "15 (06)дБ")));
    // The same first calls: up to the first text, whose level differs.
    const CanvasRecording drawn = record(240, "15 (06)дБ");
    EXPECT_EQ(drawn.SameFirstCalls(record(240, "15 (06)дБ")), drawn.Calls());
    EXPECT_EQ(drawn.SameFirstCalls(record(240, "15 (07)дБ")), 8u);
    EXPECT_EQ(drawn.SameFirstCalls(record(241, "15 (06)дБ")), 0u);
    // The texts' boundaries count, not only their bytes: "ab" + "c" is not "a" + "bc".
    CanvasRecording a, b;
    a.Start(10, 10);
    b.Start(10, 10);
    a.TextOut(0, 0, "ab");
    a.TextOut(0, 0, "c");
    b.TextOut(0, 0, "a");
    b.TextOut(0, 0, "bc");
    EXPECT_FALSE(a.SameAs(b));
    // A block of pixels counts by its pixels and its shape.
    const std::uint32_t one[] = {1, 2, 3, 4}, other[] = {1, 2, 3, 5};
    const auto block = [](const std::uint32_t* p, int width) {
        CanvasRecording r;
        r.Start(10, 10);
        r.DrawPixels(0, 0, width, 4 / width, p);
        return r;
    };
    EXPECT_TRUE(block(one, 2).SameAs(block(one, 2)));
    EXPECT_FALSE(block(one, 2).SameAs(block(other, 2)));
    EXPECT_FALSE(block(one, 2).SameAs(block(one, 4)));
    EXPECT_EQ(block(one, 2).SameFirstCalls(block(other, 2)), 0u);
    // Paths count by their steps.
    const auto paths = [](int lastY) {
        CanvasRecording r;
        r.Start(10, 10);
        const PathStep first[] = {{0, 0, true}, {5, 5, false}, {9, 5, false}},
                       second[] = {{0, 9, true}, {9, lastY, false}};
        r.Path(first, 3);
        r.FillRect(0, 0, 2, 2, colors::Red);
        r.Path(second, 2);
        return r;
    };
    EXPECT_EQ(paths(9).SameFirstCalls(paths(8)), 2u);
    EXPECT_EQ(paths(9).SameFirstCalls(paths(9)), 3u);
    EXPECT_EQ(paths(9).StepsOfFirstCalls(0), 0u);
    EXPECT_EQ(paths(9).StepsOfFirstCalls(2), 3u);
    EXPECT_EQ(paths(9).StepsOfFirstCalls(3), 5u);
}

// Only a drawing whose first call fills all of its area hides what was there before it.
TEST(CanvasRecording, CoversTheWholeAreaOnlyWhenItBeginsByFillingIt) {
    struct Case {
        const char* drawing;
        void (*draw)(Canvas&);
        bool covers;
    };
    const Case cases[] = {
        {"nothing", [](Canvas&) {}, false},
        {"a fill of the area", [](Canvas& c) { c.FillRect(0, 0, 240, 100, colors::White); }, true},
        {"a fill beyond the area", [](Canvas& c) { c.FillRect(-5, -5, 300, 200, colors::Red); }, true},
        {"a fill a pixel short", [](Canvas& c) { c.FillRect(0, 0, 240, 99, colors::Red); }, false},
        {"a fill not at the origin", [](Canvas& c) { c.FillRect(1, 0, 241, 100, colors::Red); }, false},
        {"the fill after something else",
         [](Canvas& c) {
             c.SelectPen(Pen{});
             c.FillRect(0, 0, 240, 100, colors::Red);
         },
         false},
        {"an outline of the area", [](Canvas& c) { c.Rectangle(0, 0, 240, 100); }, false},
    };
    for (const Case& c : cases) {
        CanvasRecording r;
        r.Start(240, 100);
        c.draw(r);
        EXPECT_EQ(r.CoversWholeArea(), c.covers) << c.drawing;
    }
}

TEST(ChangedArea, KeepsTheColumnsEachBandOfRowsChangedIn) {
    using Box = ChangedArea::Box;
    ChangedArea area;
    area.Start(130, 30);  // bands of 8 rows: 0-7, 8-15, 16-23, 24-29; columns in two words and a bit
    EXPECT_TRUE(area.Empty());
    area.Add({10, 3, 20, 5});
    area.Add({5, 9, 15, 20});
    area.Add({12, 12, 13, 13});  // within what band 1 holds already
    area.Add({60, 2, 70, 4});    // a second run in band 0, across the first word's end
    area.Add({-5, 28, 200, 40});
    area.Add({50, 50, 60, 60});  // outside
    area.Add({40, 10, 40, 20});  // empty
    EXPECT_FALSE(area.Empty());
    EXPECT_FALSE(area.Whole());
    EXPECT_EQ(area.Boxes(),
              (std::vector<Box>{{10, 0, 20, 8}, {60, 0, 70, 8}, {5, 8, 15, 24}, {0, 24, 130, 30}}));
    EXPECT_EQ(area.Boxes({0, 4, 65, 12}), (std::vector<Box>{{10, 4, 20, 8}, {60, 4, 65, 8}, {5, 8, 15, 12}}));

    std::vector<Box> runs;
    area.ForEachRun(0, 15, 128, [&](int l, int r) { runs.push_back({l, 0, r, 8}); });
    EXPECT_EQ(runs, (std::vector<Box>{{15, 0, 20, 8}, {60, 0, 70, 8}}));
    // In blocks of eight columns: across a word's end, up to the area's edge.
    const auto blocksOf = [&](int band) {
        std::vector<std::pair<int, int>> blocks;
        area.ForEachBlockRun(band, [&](int l, int r) { blocks.emplace_back(l, r); });
        return blocks;
    };
    EXPECT_EQ(blocksOf(0), (std::vector<std::pair<int, int>>{{8, 24}, {56, 72}}));
    EXPECT_EQ(blocksOf(3), (std::vector<std::pair<int, int>>{{0, 130}}));
    area.Add({127, 17, 129, 18});
    EXPECT_EQ(blocksOf(2), (std::vector<std::pair<int, int>>{{0, 16}, {120, 130}}));
    // Down a column: the rows of its changed bands, cut to the rows asked for.
    std::vector<std::pair<int, int>> down;
    const auto rowsOf = [&](int column, int top, int bottom) {
        down.clear();
        area.ForEachRunDown(column, top, bottom, [&](int t, int b) { down.emplace_back(t, b); });
        EXPECT_EQ(area.AnyDown(column, top, bottom), !down.empty()) << column << ": " << top << "-" << bottom;
        return down;
    };
    EXPECT_EQ(rowsOf(65, 3, 28), (std::vector<std::pair<int, int>>{{3, 8}, {24, 28}}));
    EXPECT_EQ(rowsOf(7, 0, 30), (std::vector<std::pair<int, int>>{{8, 30}}));
    EXPECT_EQ(rowsOf(40, 0, 24), (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(rowsOf(12, 0, 8), (std::vector<std::pair<int, int>>{{0, 8}}));
    EXPECT_EQ(rowsOf(12, 24, 40), (std::vector<std::pair<int, int>>{{24, 30}}));
    EXPECT_EQ(rowsOf(130, 0, 30), (std::vector<std::pair<int, int>>{}));  // right of the area
    ChangedArea tall;                                                     // more bands than a word holds
    tall.Start(10, 600);
    tall.Add({2, 500, 3, 590});
    tall.Add({2, 10, 4, 12});
    std::vector<std::pair<int, int>> tallRuns;
    tall.ForEachRunDown(2, 0, 600, [&](int t, int b) { tallRuns.emplace_back(t, b); });
    EXPECT_EQ(tallRuns, (std::vector<std::pair<int, int>>{{8, 16}, {496, 592}}));
    EXPECT_TRUE(tall.AnyDown(2, 400, 600));
    EXPECT_FALSE(tall.AnyDown(2, 16, 496));
    EXPECT_TRUE(area.AnyIn(0, 69, 100));
    EXPECT_FALSE(area.AnyIn(0, 20, 60));
    EXPECT_TRUE(area.AnyIn(3, -5, 1));  // from left of the area
    EXPECT_TRUE(area.Covers({6, 10, 14, 22}));
    EXPECT_FALSE(area.Covers({6, 10, 16, 22}));
    EXPECT_FALSE(area.Covers({125, 25, 131, 30}));  // past the area's edge
    EXPECT_TRUE(area.Covers({125, 25, 125, 30}));   // empty

    // Started again on the same size, as a panel's next pass does: nothing of before is left.
    area.Start(130, 30);
    EXPECT_TRUE(area.Empty());
    EXPECT_FALSE(area.AnyIn(3, 0, 130));
    EXPECT_TRUE(rowsOf(65, 0, 30).empty());
    EXPECT_TRUE(blocksOf(3).empty());
    area.Add({1, 1, 2, 2});
    EXPECT_EQ(area.Boxes(), (std::vector<Box>{{1, 0, 2, 8}}));
    EXPECT_EQ(rowsOf(65, 0, 30), (std::vector<std::pair<int, int>>{}));

    area.AddWhole();
    EXPECT_TRUE(area.Whole());
    EXPECT_EQ(area.Boxes(), (std::vector<Box>{{0, 0, 130, 30}}));
}

// A panel keeps what its passes changed until it paints: each pass's area added to the last ones'.
TEST(ChangedArea, HoldsWhatAnotherAreaChangedAsWell) {
    using Box = ChangedArea::Box;
    ChangedArea kept, pass;
    kept.Start(130, 30);
    kept.Add({10, 3, 20, 5});
    pass.Start(130, 30);
    pass.Add({100, 20, 128, 22});
    pass.Add({15, 2, 30, 4});
    pass.Add({70, 6, 71, 17});  // one column, three bands: a bar's top
    kept.Add(pass);
    EXPECT_EQ(kept.Boxes(), (std::vector<Box>{{10, 0, 30, 8}, {70, 0, 71, 24}, {100, 16, 128, 24}}));
    std::vector<std::pair<int, int>> down;
    for (const int column : {110, 70})
        kept.ForEachRunDown(column, 0, 30, [&](int t, int b) { down.emplace_back(t, b); });
    EXPECT_EQ(down, (std::vector<std::pair<int, int>>{{16, 24}, {0, 24}}));
    EXPECT_TRUE(kept.AnyIn(2, 70, 71));
    EXPECT_FALSE(kept.AnyIn(3, 0, 130));
    // Started again, nothing of either is left; an empty area adds nothing.
    kept.Start(130, 30);
    kept.Add(ChangedArea{});
    EXPECT_TRUE(kept.Empty());
    kept.Add({1, 1, 2, 2});
    kept.Add(pass);
    EXPECT_EQ(kept.Boxes(),
              (std::vector<Box>{{1, 0, 2, 8}, {15, 0, 30, 8}, {70, 0, 71, 24}, {100, 16, 128, 24}}));
    // Of another size (the panel resized): all of it.
    ChangedArea resized;
    resized.Start(40, 10);
    resized.Add({0, 0, 1, 1});
    kept.Add(resized);
    EXPECT_EQ(kept.Width(), 40);
    EXPECT_TRUE(kept.Whole());
}

// What a second drawing changes is found call by call; the boxes are in bands of 8 rows.
TEST(CanvasRecording, ChangesSinceAnotherDrawingAreThePartsOfTheCallsThatDiffer) {
    using Box = ChangedArea::Box;
    // A text's box: 10 pixels a byte, 12 rows, 20 more rows in the bold face.
    const CanvasRecording::TextChange cell = [](const CanvasRecording::PlacedText& before,
                                                const CanvasRecording::PlacedText& after,
                                                ChangedArea& changed) {
        for (const auto& t : {before, after})
            changed.Add(
                {t.x, t.y, t.x + 10 * static_cast<int>(t.utf8.size()), t.y + (t.font.bold ? 32 : 12)});
    };
    using Drawing = void (*)(Canvas&, bool after);
    struct Case {
        const char* change;
        Drawing draw;
        std::vector<Box> boxes;
    };
    const Case cases[] = {
        {"nothing",
         [](Canvas& c, bool) {
             c.FillRect(0, 0, 64, 40, colors::PanelBackground);
             c.MoveTo(5, 39);
             c.LineTo(5, 20);
             c.TextOut(0, 0, "12");
             const std::uint32_t block[] = {1, 2, 3, 4, 5, 6};
             c.DrawPixels(40, 10, 3, 2, block);
             const PathStep trace[] = {{10, 30, true}, {11, 25, false}, {12, 28, false}};
             c.Path(trace, 3);
         },
         {}},
        {"a pixel of a block: the block",
         [](Canvas& c, bool after) {
             const std::uint32_t block[] = {1, 2, 3, 4, after ? 9u : 5u, 6};
             c.DrawPixels(40, 10, 3, 2, block);
         },
         {{40, 8, 43, 16}}},
        {"a block moved: where it was and where it is",
         [](Canvas& c, bool after) {
             const std::uint32_t block[] = {1, 2, 3, 4, 5, 6};
             c.DrawPixels(after ? 50 : 40, after ? 20 : 10, 3, 2, block);
         },
         {{40, 8, 43, 16}, {50, 16, 53, 24}}},
        {"a bar grown by ten rows: those rows of its column",
         [](Canvas& c, bool after) {
             c.FillRect(0, 0, 64, 40, colors::PanelBackground);
             c.MoveTo(5, 39);
             c.LineTo(5, after ? 10 : 20);
             c.MoveTo(6, 39);
             c.LineTo(6, 30);
         },
         {{5, 8, 6, 24}}},
        {"a path's bar grown by ten rows: those rows of its column",
         [](Canvas& c, bool after) {
             const PathStep bars[] = {
                 {5, 39, true}, {5, after ? 10 : 20, false}, {6, 39, true}, {6, 30, false}};
             c.Path(bars, 4);
         },
         {{5, 8, 6, 24}}},
        {"a path's bar up a column grown to row 8: rows 8-15, its end left out",
         [](Canvas& c, bool after) {
             const PathStep bar[] = {{5, 39, true}, {5, after ? 7 : 15, false}};
             c.Path(bar, 2);
         },
         {{5, 8, 6, 16}}},
        {"a path's bar down a column shrunk to row 8: rows 8-15, its end left out",
         [](Canvas& c, bool after) {
             const PathStep bar[] = {{5, 0, true}, {5, after ? 8 : 16, false}};
             c.Path(bar, 2);
         },
         {{5, 8, 6, 16}}},
        {"a path of another length: all that both paint",
         [](Canvas& c, bool after) {
             const PathStep before[] = {{5, 39, true}, {5, 20, false}, {6, 39, true}, {6, 30, false}};
             const PathStep now[] = {{8, 39, true}, {8, 30, false}};
             if (after)
                 c.Path(now, 2);
             else
                 c.Path(before, 4);
         },
         {{5, 16, 6, 24}, {5, 24, 7, 40}, {8, 24, 9, 40}}},
        {"a fill moved in its colour: only what one covers and not the other",
         [](Canvas& c, bool after) { c.FillRect(after ? 12 : 10, 0, after ? 32 : 30, 10, colors::Blue); },
         {{10, 0, 12, 16}, {30, 0, 32, 16}}},
        {"a fill in another colour: all of it",
         [](Canvas& c, bool after) { c.FillRect(10, 17, 30, 20, after ? colors::Red : colors::Blue); },
         {{10, 16, 30, 24}}},
        {"the pen of an unchanged line",
         [](Canvas& c, bool after) {
             c.SelectPen({after ? colors::Red : colors::Green, 1});
             c.MoveTo(20, 3);
             c.LineTo(40, 12);
         },
         {{20, 0, 41, 16}}},
        {"the point an unchanged line starts from",
         [](Canvas& c, bool after) {
             c.MoveTo(after ? 2 : 20, 3);
             c.LineTo(40, 12);
         },
         {{2, 0, 41, 16}}},
        {"a wide pen reaches around its line",
         [](Canvas& c, bool after) {
             c.SelectPen({colors::Red, 3});
             c.MoveTo(20, after ? 20 : 21);
             c.LineTo(40, 20);
         },
         {{17, 16, 44, 32}}},
        {"a text: the cells of both",
         [](Canvas& c, bool after) {
             c.TextOut(0, 25, "1");
             c.TextOut(8, 0, after ? "123" : "12");
         },
         {{8, 0, 38, 16}}},
        {"the font of an unchanged text",
         [](Canvas& c, bool after) {
             c.SelectFont({"Arial Cyr", 14, 6, after});
             c.TextOut(0, 0, "1");
         },
         {{0, 0, 10, 32}}},
        {"the colour of an unchanged text",
         [](Canvas& c, bool after) {
             c.SetTextColor(after ? colors::Red : colors::Black);
             c.TextOut(20, 25, "1");
         },
         {{20, 24, 30, 40}}},
        {"the colour of an unchanged outline's pen",
         [](Canvas& c, bool after) {
             c.SelectPen({after ? colors::Red : colors::Black, 1});
             c.Rectangle(40, 30, 50, 35);
         },
         {{40, 24, 50, 40}}},
        {"a call more: everything",
         [](Canvas& c, bool after) {
             c.FillRect(0, 0, 5, 5, colors::Red);
             if (after) c.FillRect(0, 0, 5, 5, colors::Red);
         },
         {{0, 0, 64, 40}}},
        {"another kind of call: everything",
         [](Canvas& c, bool after) {
             if (after)
                 c.MoveTo(0, 0);
             else
                 c.SelectPen({});
         },
         {{0, 0, 64, 40}}},
        {"the whole area filled first, or not: everything",
         [](Canvas& c, bool after) { c.FillRect(0, 0, after ? 64 : 63, 40, colors::White); },
         {{0, 0, 64, 40}}},
    };
    for (const Case& c : cases) {
        CanvasRecording before, after;
        before.Start(64, 40);
        after.Start(64, 40);
        c.draw(before, false);
        c.draw(after, true);
        ChangedArea changed;
        changed.Start(64, 40);
        after.AddChangesSince(before, cell, changed);
        EXPECT_EQ(changed.Boxes(), c.boxes) << c.change;
        EXPECT_EQ(changed.Empty(), c.boxes.empty()) << c.change;
    }
    // After first calls both drawings have the same, which leave a pen, a font, a colour and a
    // point: passed over, they change nothing of what is found.
    for (const Case& c : cases) {
        CanvasRecording before, after;
        for (CanvasRecording* d : {&before, &after}) {
            d->Start(64, 40);
            const PathStep axis[] = {{0, 38, true}, {63, 38, false}, {40, 7, false}};
            d->SelectPen({colors::Red, 2});
            d->Path(axis, 3);
            d->SelectFont({"Arial Cyr", 14, 6, true});
            d->SetTextColor(colors::Blue);
            c.draw(*d, d == &after);
        }
        const std::size_t same = after.SameFirstCalls(before);
        EXPECT_GE(same, 4u) << c.change;
        ChangedArea whole, skipped;
        whole.Start(64, 40);
        skipped.Start(64, 40);
        after.AddChangesSince(before, cell, whole);
        after.AddChangesSince(before, cell, skipped, same);
        EXPECT_EQ(skipped.Boxes(), whole.Boxes()) << c.change;
    }
    // A drawing of another size.
    CanvasRecording small, large;
    small.Start(64, 40);
    large.Start(64, 41);
    ChangedArea changed;
    changed.Start(64, 41);
    large.AddChangesSince(small, cell, changed);
    EXPECT_TRUE(changed.Whole());
}

}  // namespace
}  // namespace kestal
