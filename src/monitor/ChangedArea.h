// The part of a drawing's area where its pixels may have changed, kept in bands of a few rows:
// a band holds each column that changed in it. A pass changes the tops of the bars and a text or
// two, so the columns of a handful of bands cover it, and the rest of the panel is neither
// painted again nor copied to the screen.
#pragma once

#include <bit>
#include <cstdint>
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
    void Add(Box box);
    // All that changed in other as well; of another size, all of it.
    void Add(const ChangedArea& other);
    void AddWhole() { Add({0, 0, width_, height_}); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return empty_; }
    bool Whole() const;

    // The bands' runs of changed columns, top to bottom: a run joins the box above it when that
    // spans the same columns. They do not overlap.
    std::vector<Box> Boxes() const { return Boxes({0, 0, width_, height_}); }
    // The same within a box.
    std::vector<Box> Boxes(Box within) const;

    int BandOf(int row) const { return row / BandRows; }
    int Bands() const { return static_cast<int>(bounds_.size()); }
    // Whether any column of [left, right) changed in the band.
    bool AnyIn(int band, int left, int right) const { return NextIn(band, left, right) < right; }
    // Whether all of the box changed.
    bool Covers(Box box) const;
    // Whether the column changed anywhere within rows [top, bottom): most columns a pass
    // replays lie where nothing changed, and are told so here without a call.
    bool AnyDown(int column, int top, int bottom) const {
        if (column < 0 || column >= width_) return false;
        if (top < 0) top = 0;
        if (bottom > height_) bottom = height_;
        if (bottom <= top) return false;
        const Word* w = columnBands_.data() + static_cast<std::ptrdiff_t>(column) * wordsPerColumn_;
        const int first = top / BandRows, last = (bottom - 1) / BandRows;
        if (wordsPerColumn_ == 1) {
            Word bits = w[0] >> first;
            if (last - first < WordBits - 1) bits &= (Word{1} << (last - first + 1)) - 1;
            return bits != 0;
        }
        return NextBand(w, first, last + 1, 0) <= last;
    }
    // Calls run(top, bottom) for each run of bands, as rows, where the column changed within
    // [top, bottom): a bar or a step crosses many bands, a row of the area holds few changes.
    template <typename Run>
    void ForEachRunDown(int column, int top, int bottom, Run&& run) const {
        if (column < 0 || column >= width_) return;
        if (top < 0) top = 0;
        if (bottom > height_) bottom = height_;
        if (bottom <= top) return;
        const Word* w = columnBands_.data() + static_cast<std::ptrdiff_t>(column) * wordsPerColumn_;
        const int first = top / BandRows, last = (bottom - 1) / BandRows;
        if (wordsPerColumn_ == 1) {  // up to 64 bands: the runs of set bits of one word
            Word bits = w[0] >> first;
            if (last - first < WordBits - 1) bits &= (Word{1} << (last - first + 1)) - 1;
            int band = first;
            while (bits != 0) {
                const int skip = std::countr_zero(bits);
                band += skip;
                bits >>= skip;
                const int length = std::countr_one(bits);
                const int end = band + length;
                run(band == first ? top : band * BandRows, end > last ? bottom : end * BandRows);
                if (length >= WordBits) return;
                bits >>= length;
                band = end;
            }
            return;
        }
        int band = first;
        while (band <= last) {
            band = NextBand(w, band, last + 1, 0);
            if (band > last) return;
            const int end = NextBand(w, band, last + 1, ~Word{0});
            run(band == first ? top : band * BandRows, end > last ? bottom : end * BandRows);
            band = end;
        }
    }
    // Calls run(l, r) for each run of changed columns of the band within [left, right).
    template <typename Run>
    void ForEachRun(int band, int left, int right, Run&& run) const {
        if (left < bounds_[static_cast<std::size_t>(band)].left)
            left = bounds_[static_cast<std::size_t>(band)].left;
        if (right > bounds_[static_cast<std::size_t>(band)].right)
            right = bounds_[static_cast<std::size_t>(band)].right;
        while (left < right) {
            const int l = NextIn(band, left, right);
            if (l >= right) return;
            const int r = NextOutside(band, l, right);
            run(l, r);
            left = r;
        }
    }

    // Columns a block holds: a byte of a band's word.
    static constexpr int BlockColumns = 8;
    // Calls run(l, r) for each run of blocks in which the band changed, as columns, left to
    // right; r is at most the width. The screen is told of changes in whole blocks.
    template <typename Run>
    void ForEachBlockRun(int band, Run&& run) const {
        const Extent& e = bounds_[static_cast<std::size_t>(band)];
        if (e.right <= e.left) return;
        const Word* w = BandWords(band);
        int open = -1;  // the first column of the run of blocks open
        const auto close = [&](int end) {
            if (open >= 0) run(open, end < width_ ? end : width_);
            open = -1;
        };
        for (int i = e.left / WordBits, last = (e.right - 1) / WordBits; i <= last; ++i) {
            const int first = i * WordBits;
            if (w[i] == 0) {
                close(first);
                continue;
            }
            for (int b = 0; b < WordBits; b += BlockColumns) {
                if (((w[i] >> b) & ((Word{1} << BlockColumns) - 1)) == 0)
                    close(first + b);
                else if (open < 0)
                    open = first + b;
            }
        }
        close(width_);
    }

  private:
    using Word = std::uint64_t;
    static constexpr int WordBits = 64;
    struct Extent {
        int left, right;
    };

    const Word* BandWords(int band) const {
        return words_.data() + static_cast<std::ptrdiff_t>(band) * wordsPerBand_;
    }
    // The first changed column of the band in [from, to), or to.
    int NextIn(int band, int from, int to) const { return Next(band, from, to, 0); }
    // The first column of the band in [from, to) that did not change, or to.
    int NextOutside(int band, int from, int to) const { return Next(band, from, to, ~Word{0}); }
    // The first band in [from, to) of a column's words whose bit, flipped, is set, or to.
    static int NextBand(const Word* w, int from, int to, Word flip) {
        int i = from / WordBits;
        Word bits = (w[i] ^ flip) & (~Word{0} << (from % WordBits));
        while (bits == 0) {
            if (++i * WordBits >= to) return to;
            bits = w[i] ^ flip;
        }
        const int found = i * WordBits + std::countr_zero(bits);
        return found < to ? found : to;
    }
    int Next(int band, int from, int to, Word flip) const {
        if (from < 0) from = 0;
        if (to > width_) to = width_;
        if (from >= to) return to;
        const Word* w = BandWords(band);
        int i = from / WordBits;
        Word bits = (w[i] ^ flip) & (~Word{0} << (from % WordBits));
        const int last = (to - 1) / WordBits;
        while (bits == 0) {
            if (++i > last) return to;
            bits = w[i] ^ flip;
        }
        const int found = i * WordBits + std::countr_zero(bits);
        return found < to ? found : to;
    }

    int width_ = 0;
    int height_ = 0;
    bool empty_ = true;
    int wordsPerBand_ = 0;
    int wordsPerColumn_ = 0;
    std::vector<Word> words_;        // band by band, a bit a column
    std::vector<Word> columnBands_;  // column by column, a bit a band
    std::vector<Extent> bounds_;     // each band's leftmost and rightmost changed column
    Box touched_{};                  // the columns, and the bands, of all that was added
};

}  // namespace kestal
