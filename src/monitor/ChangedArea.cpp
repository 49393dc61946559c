/*
 * Keeps the changed columns of each band of eight rows, held twice: words_ has a bit per column
 * for each band, columnBands_ a bit per band for each column, so that either direction can be
 * scanned word by word. Both forms of Add must therefore set matching bits in the two, and widen
 * bounds_ and touched_ with them. Start comes first, since a new area has no size and clips every
 * box away. Whole, Covers and Boxes then read words_, where a box's rows have been rounded out to
 * whole bands.
 */
#include "monitor/ChangedArea.h"

#include <algorithm>
#include <climits>

namespace kestal {

void ChangedArea::Start(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_ && !words_.empty()) {
        // A panel starts again on the same size every pass: only what was added is cleared.
        if (empty_) return;
        // touched_ holds bands in top and bottom, both inclusive, but columns in left and right,
        // right exclusive: hence <= here and a plain end below. A bit set outside it would survive
        // into the next pass.
        for (int band = touched_.top; band <= touched_.bottom; ++band) {
            bounds_[static_cast<std::size_t>(band)] = Extent{INT_MAX, INT_MIN};
            std::fill_n(words_.begin() + static_cast<std::ptrdiff_t>(band) * wordsPerBand_, wordsPerBand_, 0);
        }
        std::fill(columnBands_.begin() + static_cast<std::ptrdiff_t>(touched_.left) * wordsPerColumn_,
                  columnBands_.begin() + static_cast<std::ptrdiff_t>(touched_.right) * wordsPerColumn_, 0);
    } else {
        width_ = width;
        height_ = height;
        // Rounded up so that a partial band counts: 20 rows make 3 bands, the last of 4 rows.
        // Likewise 100 columns take 2 words.
        const int bands = (height_ + BandRows - 1) / BandRows;
        wordsPerBand_ = (width_ + WordBits - 1) / WordBits;
        words_.assign(static_cast<std::size_t>(bands) * static_cast<std::size_t>(wordsPerBand_), 0);
        wordsPerColumn_ = (bands + WordBits - 1) / WordBits;
        columnBands_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(wordsPerColumn_), 0);
        bounds_.assign(static_cast<std::size_t>(bands), Extent{INT_MAX, INT_MIN});
    }
    empty_ = true;
    // Inverted limits, so that the min and max of the first Add yield just its own box.
    touched_ = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
}

void ChangedArea::Add(Box box) {
    const int left = std::max(box.left, 0), right = std::min(box.right, width_);
    const int top = std::max(box.top, 0), bottom = std::min(box.bottom, height_);
    if (right <= left || bottom <= top) return;
    empty_ = false;
    touched_.left = std::min(touched_.left, left);
    touched_.right = std::max(touched_.right, right);
    touched_.top = std::min(touched_.top, top / BandRows);
    touched_.bottom = std::max(touched_.bottom, (bottom - 1) / BandRows);
    if (right - left == 1 && wordsPerColumn_ == 1) {
        // One column of few bands, as a bar's top that moved: the most common change by far.
        const int firstBand = top / BandRows, lastBand = (bottom - 1) / BandRows;
        // Rows 10 to 30 (exclusive) give bands 1 to 3: all ones shifted up by 1, and all ones
        // shifted down by 60, leave bits 1 to 3 in common.
        columnBands_[static_cast<std::size_t>(left)] |=
            (~Word{0} << firstBand) & (~Word{0} >> (WordBits - 1 - lastBand));
        const Word bit = Word{1} << (left % WordBits);
        Word* w = words_.data() + static_cast<std::ptrdiff_t>(firstBand) * wordsPerBand_ + left / WordBits;
        for (int band = firstBand; band <= lastBand; ++band, w += wordsPerBand_) {
            Extent& e = bounds_[static_cast<std::size_t>(band)];
            e.left = std::min(e.left, left);
            e.right = std::max(e.right, right);
            *w |= bit;
        }
        return;
    }
    const int first = left / WordBits, last = (right - 1) / WordBits;
    // For columns 60 to 70 (exclusive), firstMask keeps bits 60 to 63 of word 0 and lastMask bits
    // 0 to 5 of word 1. Using right - 1 keeps the shift within 0 to 63 when right falls on a
    // word's edge.
    const Word firstMask = ~Word{0} << (left % WordBits);
    const Word lastMask = ~Word{0} >> (WordBits - 1 - (right - 1) % WordBits);
    const int firstBand = top / BandRows, lastBand = (bottom - 1) / BandRows;
    // The bands' bits, word by word, set in each column.
    for (int word = firstBand / WordBits; word <= lastBand / WordBits; ++word) {
        // The band range cut to this word: bands 60 to 70 are bits 60 to 63 of word 0, then bits 0
        // to 6 of word 1.
        const int from = std::max(firstBand - word * WordBits, 0);
        const int to = std::min(lastBand - word * WordBits, WordBits - 1);
        const Word bands = (~Word{0} << from) & (~Word{0} >> (WordBits - 1 - to));
        Word* column = columnBands_.data() + word;
        for (int x = left; x < right; ++x) column[static_cast<std::ptrdiff_t>(x) * wordsPerColumn_] |= bands;
    }
    for (int band = firstBand; band <= lastBand; ++band) {
        Extent& e = bounds_[static_cast<std::size_t>(band)];
        e.left = std::min(e.left, left);
        e.right = std::max(e.right, right);
        Word* w = words_.data() + static_cast<std::ptrdiff_t>(band) * wordsPerBand_;
        // Within a single word both masks must hold at once; either alone would mark columns
        // beside the box.
        if (first == last) {
            w[first] |= firstMask & lastMask;
            continue;
        }
        w[first] |= firstMask;
        for (int i = first + 1; i < last; ++i) w[i] = ~Word{0};
        w[last] |= lastMask;
    }
}

void ChangedArea::Add(const ChangedArea& other) {
    if (other.empty_) return;
    // Bits of two sizes do not line up, so this area takes the other's size and counts as changed
    // everywhere.
    if (other.width_ != width_ || other.height_ != height_) {
        Start(other.width_, other.height_);
        AddWhole();
        return;
    }
    empty_ = false;
    const Box& t = other.touched_;
    touched_ = {std::min(touched_.left, t.left), std::min(touched_.top, t.top),
                std::max(touched_.right, t.right), std::max(touched_.bottom, t.bottom)};
    for (int band = t.top; band <= t.bottom; ++band) {
        const auto b = static_cast<std::size_t>(band);
        bounds_[b] = {std::min(bounds_[b].left, other.bounds_[b].left),
                      std::max(bounds_[b].right, other.bounds_[b].right)};
        for (int i = 0; i < wordsPerBand_; ++i) {
            const auto at = b * static_cast<std::size_t>(wordsPerBand_) + static_cast<std::size_t>(i);
            words_[at] |= other.words_[at];
        }
    }
    // The words of neighbouring columns are adjacent, so the touched columns form one unbroken
    // range.
    for (auto at = static_cast<std::size_t>(t.left) * static_cast<std::size_t>(wordsPerColumn_),
              end = static_cast<std::size_t>(t.right) * static_cast<std::size_t>(wordsPerColumn_);
         at < end; ++at)
        columnBands_[at] |= other.columnBands_[at];
}

bool ChangedArea::Whole() const {
    if (empty_) return false;
    // NextOutside gives width_ when it finds no unchanged column, so one smaller result settles
    // it.
    for (int band = 0; band < Bands(); ++band)
        if (NextOutside(band, 0, width_) < width_) return false;
    return true;
}

bool ChangedArea::Covers(Box box) const {
    const int left = std::max(box.left, 0), right = std::min(box.right, width_);
    const int top = std::max(box.top, 0), bottom = std::min(box.bottom, height_);
    if (right <= left || bottom <= top) return true;
    // Pixels outside the area are not tracked, so a box that sticks out is not covered, while one
    // with nothing inside it was already answered with true.
    if (left != box.left || right != box.right || top != box.top || bottom != box.bottom) return false;
    for (int band = BandOf(top); band <= BandOf(bottom - 1); ++band)
        if (NextOutside(band, left, right) < right) return false;
    return true;
}

std::vector<ChangedArea::Box> ChangedArea::Boxes(Box within) const {
    std::vector<Box> boxes;
    // Indices rather than pointers, since boxes may reallocate as it grows.
    std::vector<std::size_t> open, next;  // the boxes that reach the band, left to right
    const int from = std::max(within.top, 0), to = std::min(within.bottom, height_);
    if (to <= from) return boxes;
    for (int band = BandOf(from); band <= BandOf(to - 1); ++band) {
        const int top = std::max(band * BandRows, from), bottom = std::min((band + 1) * BandRows, to);
        std::size_t above = 0;
        next.clear();
        ForEachRun(band, std::max(within.left, 0), std::min(within.right, width_), [&](int l, int r) {
            while (above < open.size() && boxes[open[above]].right <= l) ++above;
            // Only equal columns join: a run 10 to 20 in bands 0 and 1 makes one box of rows 0 to
            // 16, but 10 to 21 in band 1 starts a second box at row 8.
            if (above < open.size() && boxes[open[above]].left == l && boxes[open[above]].right == r) {
                boxes[open[above]].bottom = bottom;
                next.push_back(open[above]);
            } else {
                next.push_back(boxes.size());
                boxes.push_back({l, top, r, bottom});
            }
        });
        // Only boxes that reached this band stay open, so a run below a gap starts a box of its
        // own.
        std::swap(open, next);
    }
    return boxes;
}

}  // namespace kestal
