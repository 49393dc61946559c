// The places the console chooses itself: the arrange command's grid, panels kept within the
// view, restored windows fitted to the screen.
#include "app/PanelLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestal {
namespace {

int Width(const Rect& r) {
    return r.right - r.left;
}
int Height(const Rect& r) {
    return r.bottom - r.top;
}
bool Inside(const Rect& r, const Rect& view) {
    return r.left >= view.left && r.top >= view.top && r.right <= view.right && r.bottom <= view.bottom;
}
bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

struct ArrangeCase {
    const char* name;
    int panels;
    Rect view;
    int width, height;
    bool fixedSize;
    int columns;  // expected
    int shownWidth, shownHeight;
};

class Arrange : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(Arrange, FitsTheViewInColumnsInTheModulesOrder) {
    const ArrangeCase& c = GetParam();
    std::vector<Rect> rects(static_cast<std::size_t>(c.panels));
    ArrangePanelRects(rects, c.view, c.width, c.height, c.fixedSize);
    std::vector<int> lefts;
    for (std::size_t k = 0; k < rects.size(); ++k) {
        const Rect& r = rects[k];
        EXPECT_TRUE(Inside(r, c.view)) << k;
        EXPECT_EQ(Width(r), c.shownWidth) << k;
        EXPECT_EQ(Height(r), c.shownHeight) << k;
        if (lefts.empty() || lefts.back() != r.left) lefts.push_back(r.left);
        if (k > 0 && r.left == rects[k - 1].left) {
            EXPECT_GE(r.top - rects[k - 1].top, 24) << k;  // every caption shows
            if (!c.fixedSize) {
                EXPECT_FALSE(Overlap(r, rects[k - 1])) << k;
            }
        }
    }
    EXPECT_EQ(static_cast<int>(lefts.size()), c.columns);
    EXPECT_EQ(rects[0].left, c.view.left);
    EXPECT_EQ(rects[0].top, c.view.top);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, Arrange,
    ::testing::Values(
        // The factory size where it fits, in one column as the factory layout has them.
        ArrangeCase{"FourInOneColumn", 4, {0, 50, 1000, 650}, 240, 100, false, 1, 240, 100},
        // Ten on a low screen: two columns rather than smaller panels.
        ArrangeCase{"TenInTwoColumns", 10, {5, 60, 1275, 760}, 240, 100, false, 2, 240, 100},
        // Thirty-two on a small view: shrunk, but no smaller than the minimum, all inside.
        ArrangeCase{"ThirtyTwoShrunk", 32, {0, 0, 1024, 700}, 240, 100, false, 5, 204, 90},
        // The spectrum display keeps the size; the rows overlap, each caption in view.
        ArrangeCase{"TenSpectrumPanels", 10, {0, 40, 1280, 990}, 568, 318, true, 2, 568, 318},
        ArrangeCase{"OneSpectrumPanel", 1, {0, 0, 1280, 990}, 568, 318, true, 1, 568, 318}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeptInView, OnlyAPanelOutOfReachIsMovedIn) {
    const Rect view{0, 40, 1000, 700};
    struct Case {
        Rect panel, expected;
    } cases[] = {
        {{100, 100, 340, 200}, {100, 100, 340, 200}},     // inside
        {{900, 600, 1140, 700}, {900, 600, 1140, 700}},   // partly out, its caption in view
        {{1500, 300, 1740, 400}, {760, 300, 1000, 400}},  // wholly right of the view
        {{-400, 900, -160, 1000}, {0, 600, 240, 700}},    // below and left
        {{100, -70, 340, 30}, {100, 40, 340, 140}},       // wholly above the view
        {{990, 100, 1230, 200}, {760, 100, 1000, 200}},   // a sliver only
    };
    for (const Case& c : cases) EXPECT_EQ(KeptInView(c.panel, view), c.expected) << c.panel.left;
}

TEST(FittedToScreen, ARestoredWindowIsNoLargerThanTheScreenAndWhollyOnIt) {
    const Rect screen{0, 0, 1280, 994};
    EXPECT_EQ(FittedToScreen({0, 0, 1916, 1510}, screen), (Rect{0, 0, 1280, 994}));
    EXPECT_EQ(FittedToScreen({900, 700, 1600, 1200}, screen), (Rect{580, 494, 1280, 994}));
    EXPECT_EQ(FittedToScreen({-50, -20, 650, 480}, screen), (Rect{0, 0, 700, 500}));
    EXPECT_EQ(FittedToScreen({100, 80, 800, 580}, screen), (Rect{100, 80, 800, 580}));
}

}  // namespace
}  // namespace kestal
