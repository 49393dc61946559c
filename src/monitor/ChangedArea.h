// The part of a drawing's area where its pixels may have changed, kept in bands of a few rows:
// a band holds the columns from the leftmost change in it to the rightmost. A pass changes the
// tops of the bars and a text or two, so a handful of bands covers it and the rest of the panel
// is neither painted again nor copied to the screen.
#pragma once

#include <vector>

namespace kestal {

class ChangedArea {
  public:
    static constexpr int BandRows = 8;

    // Right and bottom exclusive.
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Box&) const = default;
    };

    // Nothing changed yet, over an area of this size.
    void Start(int width, int height);
    // Clipped to the area; an empty box adds nothing.
    void Add(Box box) {
        const int left = box.left < 0 ? 0 : box.left, right = box.right > width_ ? width_ : box.right;
        const int top = box.top < 0 ? 0 : box.top, bottom = box.bottom > height_ ? height_ : box.bottom;
        if (right <= left || bottom <= top) return;
        empty_ = false;
        for (int band = top / BandRows; band <= (bottom - 1) / BandRows; ++band) {
            Band& b = bands_[static_cast<std::size_t>(band)];
            if (left < b.left) b.left = left;
            if (right > b.right) b.right = right;
        }
    }
    void AddWhole() { Add({0, 0, width_, height_}); }
    bool Empty() const { return empty_; }
    bool Whole() const;
    // The bands that changed, top to bottom; a band joins the one above when they span the same
    // columns. They do not overlap.
    std::vector<Box> Boxes() const;

  private:
    struct Band {
        int left, right;
    };
    int width_ = 0;
    int height_ = 0;
    bool empty_ = true;
    std::vector<Band> bands_;
};

}  // namespace kestal
