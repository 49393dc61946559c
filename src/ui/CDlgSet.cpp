#include "ui/CDlgSet.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/FormDialog.h"

namespace kestal {

namespace {

constexpr int WidthDu = 362, HeightDu = 295;

QLabel* Text(const char* utf8) {
    return new QLabel(QString::fromUtf8(utf8));
}

// An edit followed by the text that reads on from it.
QHBoxLayout* EditRow(QLineEdit* edit, const char* after) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(Text(after));
    row->addStretch();
    return row;
}

// A trackbar with the labels of its two ends under it.
QVBoxLayout* SliderWithEnds(TickedSlider* slider, const char* low, const char* high) {
    auto* ends = new QHBoxLayout;
    ends->addWidget(Text(low));
    ends->addStretch();
    ends->addWidget(Text(high));
    auto* column = new QVBoxLayout;
    column->addWidget(slider);
    column->addLayout(ends);
    return column;
}

QRadioButton* NewRadio(QButtonGroup& group, int index, int id, const char* text, int checkedIndex) {
    auto* radio = new QRadioButton(QString::fromUtf8(text));
    radio->setObjectName(QString::number(id));
    radio->setChecked(index == checkedIndex);
    group.addButton(radio, index);
    return radio;
}

}  // namespace

QCheckBox* CDlgSet::NewCheck(int id, const char* text, bool checked) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setObjectName(QString::number(id));
    box->setChecked(checked);
    return box;
}

CDlgSet::CDlgSet(const SettingsForm& form, std::function<void()> openExcludedRanges,
                 std::function<void(const SettingsForm&)> onOK, QWidget* parent)
    : QDialog(parent), openExcludedRanges_(std::move(openExcludedRanges)), onOK_(std::move(onOK)) {
    setWindowTitle(QStringLiteral("Settings"));

    moduleCount_ = NewEdit(form.moduleCount, 4);
    scanPeriod_ = NewEdit(form.scanPeriodMin, 4);
    detectorMargin_ = NewEdit(form.detectorMarginDb, 6);
    receiverMargin_ = NewEdit(form.receiverMarginDb, 6);
    moduleCount_->setObjectName(QString::number(IdModuleCount));
    scanPeriod_->setObjectName(QString::number(IdScanPeriod));
    detectorMargin_->setObjectName(QString::number(IdDetectorMargin));
    receiverMargin_->setObjectName(QString::number(IdReceiverMargin));

    scanAtLaunch_ = NewCheck(1004, "scan modules on program launch", form.scanAtLaunch);
    periodicScan_ = NewCheck(1006, "Scan modules every", form.periodicScan);
    visualAlarm_ = NewCheck(1011, "visual and ", form.visualAlarm);
    auralAlarm_ = NewCheck(1007, "aural alarm signaling when", form.auralAlarm);
    alarmOnPulse_ = NewCheck(1009, "including the pulse component of the signal (top level meter only).",
                             form.alarmOnPulse);
    alarmOnIdentified_ = NewCheck(1012, "including the identified signal (GSM, DECT, Bluetooth, WLAN).",
                                  form.alarmOnIdentified);
    autoResetAlarm_ = NewCheck(1010, "Reset alarm signaling automatically.", form.autoResetAlarm);
    autoDetect_ =
        NewCheck(1013, "Automatically switch from the Adaptation Mode to Detection Mode", form.autoDetect);

    identSensitivity_ = new TickedSlider(IdentSensitivityMin, IdentSensitivityMax, {8, 16, 24});
    identSensitivity_->setObjectName(QStringLiteral("1023"));
    identSensitivity_->setValue(form.identSensitivity);
    adaptationLength_ = new TickedSlider(AdaptationLengthMin, AdaptationLengthMax, {25, 50, 75});
    adaptationLength_->setObjectName(QStringLiteral("1024"));
    adaptationLength_->setValue(form.adaptationLength);

    // Modules
    auto* modules = new QGroupBox(QStringLiteral("Modules"));
    auto* modulesLayout = new QVBoxLayout(modules);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(Text("Maximum number of modules (1–32)"));
    countRow->addWidget(moduleCount_);
    countRow->addStretch();
    modulesLayout->addLayout(countRow);
    modulesLayout->addWidget(scanAtLaunch_);
    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(periodicScan_);
    periodRow->addLayout(EditRow(scanPeriod_, "minutes."));
    modulesLayout->addLayout(periodRow);
    modulesLayout->addStretch();

    // Sensitivity level
    auto* sensitivity = new QGroupBox(QStringLiteral("Sensitivity level"));
    auto* sensitivityLayout = new QVBoxLayout(sensitivity);
    sensitivityLayout->addWidget(Text("for identifying GSM, DECT, Bluetooth, and WLAN signals"));
    sensitivityLayout->addLayout(SliderWithEnds(identSensitivity_, "min", "max"));

    // Level meter range
    auto* meter = new QGroupBox(QStringLiteral("Level meter range"));
    auto* meterLayout = new QHBoxLayout(meter);
    meterLayout->addWidget(NewRadio(meterRange_, 0, 1014, "48dB", form.meterRange));
    meterLayout->addWidget(NewRadio(meterRange_, 1, 1015, "24dB", form.meterRange));
    meterLayout->addWidget(NewRadio(meterRange_, 2, 1016, "12dB", form.meterRange));
    meterLayout->addStretch();

    // Alarm signaling
    auto* alarm = new QGroupBox(QStringLiteral("Alarm signaling"));
    auto* alarmLayout = new QVBoxLayout(alarm);
    auto* kindsRow = new QHBoxLayout;
    kindsRow->addWidget(visualAlarm_);
    kindsRow->addWidget(auralAlarm_);
    kindsRow->addStretch();
    alarmLayout->addLayout(kindsRow);
    alarmLayout->addLayout(EditRow(detectorMargin_, "dB above the threshold level of the detector and"));
    alarmLayout->addLayout(EditRow(
        receiverMargin_, "dB above the threshold level of the scanning receiver (0.25 dB increments),"));
    alarmLayout->addWidget(alarmOnPulse_);
    alarmLayout->addWidget(alarmOnIdentified_);
    alarmLayout->addWidget(autoResetAlarm_);
    alarmLayout->addWidget(NewRadio(excludeRanges_, 0, 1017,
                                    "Use the entire spectrum range of the scanning receiver or",
                                    form.excludeRangesOn));
    auto* rangesRow = new QHBoxLayout;
    rangesRow->addWidget(
        NewRadio(excludeRanges_, 1, 1018, "ignore the following ranges (MHz): ", form.excludeRangesOn));
    auto* here = new QPushButton(QString::fromUtf8("здесь ..."));
    here->setObjectName(QStringLiteral("1026"));  // Enter on it, focused, presses it
    connect(here, &QPushButton::clicked, this, [this] {
        if (openExcludedRanges_) openExcludedRanges_();
    });
    rangesRow->addWidget(here);
    rangesRow->addStretch();
    alarmLayout->addLayout(rangesRow);

    // Adaptation condition
    auto* adaptation = new QGroupBox(QStringLiteral("Adaptation condition"));
    auto* adaptationLayout = new QVBoxLayout(adaptation);
    adaptationLayout->addWidget(autoDetect_);
    auto* lengthText = Text("length of adaptation for the automatic mode (longer periods increase accuracy)");
    lengthText->setWordWrap(true);
    adaptationLayout->addWidget(lengthText);
    adaptationLayout->addLayout(SliderWithEnds(adaptationLength_, "minutes", "hours"));

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgSet::OnOK);

    auto* grid = new QGridLayout(this);
    grid->addWidget(modules, 0, 0, 2, 1);
    grid->addWidget(sensitivity, 0, 1);
    grid->addWidget(meter, 1, 1);
    grid->addWidget(alarm, 2, 0, 1, 2);
    grid->addWidget(adaptation, 3, 0);
    grid->addWidget(ok, 3, 1, Qt::AlignRight | Qt::AlignBottom);
    TabToCheckedButton(meterRange_);
    TabToCheckedButton(excludeRanges_);
    ResizeToDialogUnits(*this, WidthDu, HeightDu);
}

QLineEdit* CDlgSet::Edit(int id) const {
    switch (id) {
        case IdModuleCount:
            return moduleCount_;
        case IdScanPeriod:
            return scanPeriod_;
        case IdDetectorMargin:
            return detectorMargin_;
        case IdReceiverMargin:
            return receiverMargin_;
        default:
            return nullptr;
    }
}

SettingsForm CDlgSet::Form() const {
    SettingsForm f;
    f.moduleCount = EngineText(moduleCount_->text());
    f.scanAtLaunch = scanAtLaunch_->isChecked();
    f.periodicScan = periodicScan_->isChecked();
    f.scanPeriodMin = EngineText(scanPeriod_->text());
    f.identSensitivity = identSensitivity_->value();
    f.meterRange = meterRange_.checkedId();
    f.visualAlarm = visualAlarm_->isChecked();
    f.auralAlarm = auralAlarm_->isChecked();
    f.detectorMarginDb = EngineText(detectorMargin_->text());
    f.receiverMarginDb = EngineText(receiverMargin_->text());
    f.alarmOnPulse = alarmOnPulse_->isChecked();
    f.alarmOnIdentified = alarmOnIdentified_->isChecked();
    f.autoResetAlarm = autoResetAlarm_->isChecked();
    f.excludeRangesOn = excludeRanges_.checkedId();
    f.autoDetect = autoDetect_->isChecked();
    f.adaptationLength = adaptationLength_->value();
    return f;
}

void CDlgSet::OnOK() {
    if (!AcceptField(*this, ValidateSettingsForm(Form()), [this](int field) { return Edit(field); })) return;
    if (onOK_) onOK_(Form());
    accept();
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CDlgSet.cpp"
