/*
 * Shows five display switches as check boxes and reads them back as a DisplayOptionsForm. The
 * position in boxes_ links everything: the label, the starting tick and the form member of a
 * switch share one index. OK only accepts the dialog; the values are had by calling Form.
 */
#include "ui/CDlgStandart.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestal {

namespace {
// The order must match ticks in the constructor and the braces in Form. Index 2, for example, is
// the digital signals switch in all three, and a swap in one place would still compile.
constexpr const char* BoxTexts[] = {"meter of the current signal level", "zero level", "digital signals",
                                    "frequency of the continuous signal", "additional information"};
}

CDlgStandart::CDlgStandart(const DisplayOptionsForm& form, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Display"));
    const bool ticks[] = {form.levelMeter, form.zeroLevel, form.digitalSignals, form.frequency,
                          form.additionalInfo};
    auto* layout = new QVBoxLayout(this);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i] = new QCheckBox(QString::fromLatin1(BoxTexts[i]), this);
        boxes_[i]->setChecked(ticks[i]);
        layout->addWidget(boxes_[i]);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
}

DisplayOptionsForm CDlgStandart::Form() const {
    return {boxes_[0]->isChecked(), boxes_[1]->isChecked(), boxes_[2]->isChecked(), boxes_[3]->isChecked(),
            boxes_[4]->isChecked()};
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CDlgStandart.cpp"
