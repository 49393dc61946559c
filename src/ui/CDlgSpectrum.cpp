/*
 * Connects the spectrum controls to handlers of a SpectrumSettings object, whose data member holds
 * the state shown here. Each user action goes through Handle, which fetches the object, copies the
 * controls into data if asked, runs the handler, shows its notices and rewrites the controls when
 * the result says so. The object is asked for through rules_ every time and its pointer is never
 * stored, so with a null answer an action reaches no handler.
 */
#include "ui/CDlgSpectrum.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/MessageBoxes.h"

namespace kestal {

namespace {

// The id is what checkedId returns later and what ReadControls stores as an index, so it must
// match the numbering used in SpectrumDialogData.
QRadioButton* AddRadio(QButtonGroup* group, const QString& text, int id) {
    auto* button = new QRadioButton(text);
    group->addButton(button, id);
    return button;
}

// An id without a button leaves the present choice as it is.
void Check(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

}  // namespace

CDlgSpectrum::CDlgSpectrum(std::function<SpectrumSettings*()> rules, QWidget* parent)
    : QDialog(parent),
      rules_(std::move(rules)),
      gain_(new QButtonGroup(this)),
      band_(new QButtonGroup(this)),
      mode_(new QButtonGroup(this)),
      start_(new QLineEdit),
      end_(new QLineEdit),
      center_(new QLineEdit),
      showMain_(new QCheckBox(QStringLiteral("Show main template"))),
      decrement_(new QCheckBox(QStringLiteral("Set decrement"))),
      showDynamic_(new QCheckBox(QStringLiteral("Show dynamic template"))),
      apply_(new QPushButton(QStringLiteral("Apply"))),
      entire_(new QPushButton(QStringLiteral("Entire range"))) {
    setWindowTitle(QStringLiteral("Spectrum settings"));
    // Must come before WriteControls below: the radio buttons are created here, and Check can
    // select only buttons that are already in their group.
    BuildLayout();

    // The connections use clicked and idClicked, which setChecked does not emit. WriteControls can
    // therefore set every control without running a handler again.
    connect(showMain_, &QCheckBox::clicked, this, [this] {
        Handle(true, [](SpectrumSettings& r) {
            r.OnShowMainTemplate();
            return SpectrumDialogResult{};
        });
    });
    connect(showDynamic_, &QCheckBox::clicked, this, [this] {
        Handle(true, [](SpectrumSettings& r) {
            r.OnShowDynamicTemplate();
            return SpectrumDialogResult{};
        });
    });
    connect(gain_, &QButtonGroup::idClicked, this, [this](int id) {
        Handle(false, [id](SpectrumSettings& r) {
            r.OnGain(id);
            return SpectrumDialogResult{};
        });
        // Clears only the box on screen: setChecked emits no clicked signal, so OnSetDecrement
        // does not run.
        decrement_->setChecked(false);
    });
    connect(decrement_, &QCheckBox::clicked, this, [this](bool checked) {
        Handle(false, [checked](SpectrumSettings& r) {
            r.OnSetDecrement(checked);
            return SpectrumDialogResult{};
        });
    });
    // Reading first carries typed but unapplied frequencies into data. With "900" typed in start_
    // and band 3 picked, OnBandwidth(3) finds startText "900" and bandIndex 3; without the read, a
    // following WriteControls would put the old text back.
    connect(band_, &QButtonGroup::idClicked, this,
            [this](int id) { Handle(true, [id](SpectrumSettings& r) { return r.OnBandwidth(id); }); });
    connect(entire_, &QPushButton::clicked, this,
            [this] { Handle(false, [](SpectrumSettings& r) { return r.OnEntireRange(); }); });
    connect(apply_, &QPushButton::clicked, this,
            [this] { Handle(true, [](SpectrumSettings& r) { return r.OnApply(); }); });
    WriteControls();
}

void CDlgSpectrum::BuildLayout() {
    auto* range = new QGroupBox(QStringLiteral("Scanning frequency range"));
    auto* grid = new QGridLayout(range);
    grid->addWidget(AddRadio(mode_, QStringLiteral("beginning frequency"), 0), 0, 0);
    grid->addWidget(start_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("MHz")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("end frequency")), 1, 0);
    grid->addWidget(end_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("MHz")), 1, 2);
    grid->addWidget(AddRadio(mode_, QStringLiteral("center frequency:"), 1), 2, 0);
    grid->addWidget(center_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("MHz")), 2, 2);
    auto* rangeButtons = new QHBoxLayout;
    rangeButtons->addWidget(apply_);
    rangeButtons->addWidget(entire_);
    grid->addLayout(rangeButtons, 3, 0, 1, 3);
    apply_->setDefault(true);  // Enter applies; the window stays open
    // Push buttons in a dialog are auto-default, so this one would take over Enter while it has
    // the focus. Switched off, Enter stays with Apply.
    entire_->setAutoDefault(false);

    auto* bandwidth = new QGroupBox(QStringLiteral("Bandwidth"));
    auto* bandGrid = new QGridLayout(bandwidth);
    // Fills downwards, four to a column: index 5 lands in row 1 of column 1.
    for (int i = 0; i < BandCount; ++i)
        bandGrid->addWidget(AddRadio(band_, QString::fromLatin1(BandTexts[i]), i), i % 4, i / 4);

    auto* amplify = new QGroupBox(QStringLiteral("Amplify"));
    auto* amplifyRow = new QHBoxLayout(amplify);
    amplifyRow->addWidget(AddRadio(gain_, QStringLiteral("x1"), 0));
    amplifyRow->addWidget(AddRadio(gain_, QStringLiteral("x4"), 1));

    auto* boxes = new QVBoxLayout;
    boxes->addWidget(showMain_);
    boxes->addWidget(showDynamic_);
    boxes->addWidget(decrement_);

    auto* right = new QVBoxLayout;
    right->addWidget(amplify);
    right->addLayout(boxes);
    right->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(range);
    top->addWidget(bandwidth);
    top->addLayout(right);
    setLayout(top);
}

void CDlgSpectrum::ReadControls(SpectrumDialogData& data) const {
    // checkedId is -1 while no button of the group is checked; the index in data is then kept.
    data.gainIndex = gain_->checkedId() < 0 ? data.gainIndex : gain_->checkedId();
    data.bandIndex = band_->checkedId() < 0 ? data.bandIndex : band_->checkedId();
    data.freqMode = mode_->checkedId() < 0 ? data.freqMode : mode_->checkedId();
    data.startText = start_->text().toStdString();
    data.endText = end_->text().toStdString();
    data.centerText = center_->text().toStdString();
    data.showMain = showMain_->isChecked();
    data.decrement = decrement_->isChecked();
    data.showDynamic = showDynamic_->isChecked();
}

void CDlgSpectrum::WriteControls() {
    SpectrumSettings* rules = rules_();
    if (!rules) return;
    const SpectrumDialogData& data = rules->data;
    Check(gain_, data.gainIndex);
    Check(band_, data.bandIndex);
    Check(mode_, data.freqMode);
    start_->setText(QString::fromStdString(data.startText));
    end_->setText(QString::fromStdString(data.endText));
    center_->setText(QString::fromStdString(data.centerText));
    showMain_->setChecked(data.showMain);
    decrement_->setChecked(data.decrement);
    showDynamic_->setChecked(data.showDynamic);
}

void CDlgSpectrum::Handle(bool readFirst,
                          const std::function<SpectrumDialogResult(SpectrumSettings&)>& handler) {
    SpectrumSettings* rules = rules_();
    if (!rules) return;
    if (readFirst) ReadControls(rules->data);
    // The result is held by value and WriteControls asks rules_ again, so the pointer is not used
    // after the handler returns. That matters because a message box runs an event loop, during
    // which the frame may go away.
    const SpectrumDialogResult result = handler(*rules);
    for (const SpectrumNotice& notice : result.notices)
        RunMessageBox(this, notice.text, notice.caption, MessageButtons::Ok,
                      notice.error ? MessageIcon::Error : MessageIcon::Warning);
    if (result.controlsWritten) WriteControls();
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CDlgSpectrum.cpp"
