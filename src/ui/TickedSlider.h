// A trackbar with tick marks at chosen positions (and at both ends), as the settings dialog's
// sensitivity and adaptation-length trackbars have them.
#pragma once

#include <QSlider>
#include <vector>

namespace kestal {

class TickedSlider : public QSlider {
    Q_OBJECT
  public:
    TickedSlider(int minimum, int maximum, std::vector<int> ticks, QWidget* parent = nullptr);

    const std::vector<int>& Ticks() const { return ticks_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static constexpr int TickSpace = 8;
    std::vector<int> ticks_;
};

}  // namespace kestal
