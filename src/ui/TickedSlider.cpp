/*
 * Lets the base class paint a plain horizontal slider, then draws its own marks in the bottom
 * strip of the widget. The size hints ask for that strip and the painting fills it, so both depend
 * on the same TickSpace.
 */
#include "ui/TickedSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace kestal {

TickedSlider::TickedSlider(int minimum, int maximum, std::vector<int> ticks, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), ticks_(std::move(ticks)) {
    setRange(minimum, maximum);
    setTickPosition(QSlider::NoTicks);  // drawn here, at the chosen positions
    // A range narrower than 5 divides to 0, hence the floor of 1; 0 to 100 gives 20.
    setPageStep(std::max(1, (maximum - minimum) / 5));
}

QSize TickedSlider::sizeHint() const {
    return QSlider::sizeHint() + QSize(0, TickSpace);
}

QSize TickedSlider::minimumSizeHint() const {
    return QSlider::minimumSizeHint() + QSize(0, TickSpace);
}

void TickedSlider::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // How far the handle's centre can travel. With a groove 200 wide starting at 0 and a handle 20
    // wide it is 180, so a mid-range value is marked at 10 + 90 = 100, in line with the handle's
    // centre.
    const int span = groove.width() - handle.width();

    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    std::vector<int> marks = ticks_;
    marks.push_back(minimum());
    marks.push_back(maximum());
    for (int value : marks) {
        const int x = groove.left() + handle.width() / 2 +
                      QStyle::sliderPositionFromValue(minimum(), maximum(), value, span);
        painter.drawLine(x, height() - TickSpace + 2, x, height() - 2);
    }
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_TickedSlider.cpp"
