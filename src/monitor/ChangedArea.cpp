#include "monitor/ChangedArea.h"

#include <algorithm>
#include <climits>

namespace kestal {

void ChangedArea::Start(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    empty_ = true;
    bands_.assign(static_cast<std::size_t>((height_ + BandRows - 1) / BandRows), Band{INT_MAX, INT_MIN});
}

bool ChangedArea::Whole() const {
    return !empty_ && std::all_of(bands_.begin(), bands_.end(),
                                  [&](const Band& b) { return b.left == 0 && b.right == width_; });
}

std::vector<ChangedArea::Box> ChangedArea::Boxes() const {
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const Band& b = bands_[i];
        if (b.right <= b.left) continue;
        const int left = b.left, right = b.right;
        const int top = static_cast<int>(i) * BandRows, bottom = std::min(top + BandRows, height_);
        if (!boxes.empty() && boxes.back().bottom == top && boxes.back().left == left &&
            boxes.back().right == right) {
            boxes.back().bottom = bottom;
        } else {
            boxes.push_back({left, top, right, bottom});
        }
    }
    return boxes;
}

}  // namespace kestal
