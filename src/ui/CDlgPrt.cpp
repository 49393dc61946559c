#include "ui/CDlgPrt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTimeZone>
#include <array>
#include <type_traits>

#include "app/LogWindow.h"

namespace kestal {

namespace {

// The template's size in dialog units, and the list's margins in pixels.
constexpr int TemplateWidth = 628, TemplateHeight = 441;
constexpr int ListBottomMargin = 10;

QString Text(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QDateTime FromSeconds(std::int64_t t) {
    return QDateTime::fromSecsSinceEpoch(t);
}

template <class W>
void SetChecked(W* w, bool on) {
    if (w->isChecked() == on) return;
    const QSignalBlocker block(w);
    w->setChecked(on);
}

void SetText(QLineEdit* edit, const std::string& text) {
    if (edit->text() == Text(text)) return;
    const QSignalBlocker block(edit);
    edit->setText(Text(text));
}

}  // namespace

template <class Widget>
Widget* CDlgPrt::Make(int id, const char* text, int x, int y, int w, int h) {
    auto* widget = new Widget(this);
    if constexpr (requires { widget->setText(QString()); })
        if (text) widget->setText(QString::fromUtf8(text));
    widget->setGeometry(int(x * unitX_), int(y * unitY_), int(w * unitX_), int(h * unitY_));
    if (id) controls_[id] = widget;
    return widget;
}

CDlgPrt::CDlgPrt(LogWindow& engine, QWidget* parent) : QDialog(parent, Qt::Window), engine_(engine) {
    // The template's font, "MS Shell Dlg" at 8 points: 11 pixels.
    QFont dialogFont(QStringLiteral("Liberation Sans"));
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    const QFontMetrics fm(font());
    unitX_ = fm.averageCharWidth() / 4.0;
    unitY_ = fm.height() / 8.0;
    setSizeGripEnabled(true);

    auto group = [&](const char* title, int x, int y, int w, int h) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        box->setGeometry(int(x * unitX_), int(y * unitY_), int(w * unitX_), int(h * unitY_));
        box->lower();
    };
    auto label = [&](const char* text, int x, int y, int w, int h) { Make<QLabel>(0, text, x, y, w, h); };
    group("Print", 306, 3, 100, 43);
    group("Show", 7, 3, 296, 105);

    list_ = Make<QTreeWidget>(1021, nullptr, 7, 112, 614, 322);
    shown_ = Make<QLineEdit>(1001, nullptr, 360, 52, 30, 12);
    shown_->setReadOnly(true);
    label("Evens shown: ", 307, 55, 51, 8);
    auto* deleteLogs = Make<QPushButton>(1018, "Delete\nlogs", 409, 7, 55, 23);
    minLength_ = Make<QLineEdit>(1002, nullptr, 128, 38, 23, 12);
    label("sec", 156, 40, 15, 8);
    auto* save = Make<QPushButton>(1020, "Save to file", 311, 13, 77, 13);
    fromPicker_ = Make<QDateTimeEdit>(1029, nullptr, 87, 23, 76, 13);
    label("to", 167, 25, 14, 8);
    additionalInfo_ = Make<QCheckBox>(1005, "including additional info", 312, 30, 90, 11);
    fullList_ = Make<QRadioButton>(1014, "full list", 14, 12, 67, 8);
    conditions_ = Make<QRadioButton>(1015, "that matches the following conditions:", 57, 12, 140, 8);
    toOn_ = Make<QCheckBox>(1004, nullptr, 183, 26, 8, 8);
    toPicker_ = Make<QDateTimeEdit>(1030, nullptr, 195, 23, 76, 13);
    fromOn_ = Make<QCheckBox>(1007, "period: from ", 27, 25, 57, 8);
    minDurationOn_ = Make<QCheckBox>(1008, "Event length no less than ", 27, 40, 98, 8);
    frequencyOn_ = Make<QCheckBox>(1009, "frequency:", 27, 54, 45, 8);
    frequencyFrom_ = Make<QLineEdit>(1003, nullptr, 103, 52, 23, 12);
    frequencyTo_ = Make<QLineEdit>(1006, nullptr, 150, 52, 23, 12);
    label("to", 132, 55, 14, 8);
    label("MHz", 177, 55, 17, 8);
    typeOn_ = Make<QCheckBox>(1010, "type of signal:", 27, 70, 57, 8);
    gsm_ = Make<QCheckBox>(1011, "GSM", 93, 70, 31, 8);
    dect_ = Make<QCheckBox>(1012, "DECT", 132, 70, 35, 8);
    bluetooth_ = Make<QCheckBox>(1013, "BLUETOOTH", 175, 70, 58, 8);
    wlan_ = Make<QCheckBox>(1016, "WLAN", 240, 70, 38, 8);
    allModules_ = Make<QRadioButton>(1017, "for all modules", 27, 85, 78, 8);
    selectedModules_ = Make<QRadioButton>(1022, "for selected modules", 109, 85, 99, 8);
    moduleList_ = Make<QLineEdit>(1023, nullptr, 209, 83, 85, 12);
    label("(example: 1,3,6-9)", 210, 97, 76, 8);
    autoRefresh_ = Make<QCheckBox>(1024, "refresh logs ever 30 sec", 310, 72, 106, 16);
    label("from", 83, 54, 16, 8);
    // Texts wider than the template's cells grow to fit rather than being clipped.
    for (auto* w : findChildren<QAbstractButton*>())
        w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
    for (auto* w : findChildren<QLabel*>())
        w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
    for (auto* picker : {fromPicker_, toPicker_}) {
        picker->setDisplayFormat(QStringLiteral("dd-MM-yyyy HH:mm"));
        picker->setCalendarPopup(false);
    }
    for (auto* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    auto* firstGroup = new QButtonGroup(this);
    firstGroup->addButton(fullList_);
    firstGroup->addButton(conditions_);
    auto* moduleGroup = new QButtonGroup(this);
    moduleGroup->addButton(allModules_);
    moduleGroup->addButton(selectedModules_);

    list_->setColumnCount(LogColumnCount);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAllColumnsShowFocus(true);
    list_->header()->setSectionsClickable(true);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSortIndicatorShown(false);
    for (int c = 0; c < LogColumnCount; ++c) list_->setColumnWidth(c, engine_.Settings().logColumnWidth[c]);

    const auto handle = [this](auto&& fn) {
        return [this, fn](auto&&... args) {
            if constexpr (std::is_invocable_v<decltype(fn), decltype(args)...>)
                fn(args...);
            else
                fn();
            AfterHandler();
        };
    };
    LogWindow& e = engine_;
    connect(fullList_, &QRadioButton::clicked, this, handle([&e] { e.OnUseConditions(false); }));
    connect(conditions_, &QRadioButton::clicked, this, handle([&e] { e.OnUseConditions(true); }));
    connect(fromOn_, &QCheckBox::clicked, this, handle([&e](bool t) { e.OnFromOn(t); }));
    const auto pickers = handle([this] {
        engine_.OnPickersChanged(fromPicker_->dateTime().toSecsSinceEpoch(),
                                 toPicker_->dateTime().toSecsSinceEpoch());
    });
    connect(fromPicker_, &QDateTimeEdit::dateTimeChanged, this, pickers);
    connect(toPicker_, &QDateTimeEdit::dateTimeChanged, this, pickers);
    connect(toOn_, &QCheckBox::clicked, this, handle([&e](bool t) { e.OnToOn(t); }));
    connect(minDurationOn_, &QCheckBox::clicked, this, handle([&e](bool t) { e.OnMinDurationOn(t); }));
    connect(minLength_, &QLineEdit::textEdited, this,
            handle([&e](const QString& t) { e.OnMinLengthText(t.toStdString()); }));
    connect(frequencyOn_, &QCheckBox::clicked, this, handle([&e](bool t) { e.OnFrequencyOn(t); }));
    connect(frequencyFrom_, &QLineEdit::textEdited, this,
            handle([&e](const QString& t) { e.OnFrequencyFromText(t.toStdString()); }));
    connect(frequencyTo_, &QLineEdit::textEdited, this,
            handle([&e](const QString& t) { e.OnFrequencyToText(t.toStdString()); }));
    connect(typeOn_, &QCheckBox::clicked, this, handle([&e](bool t) { e.OnTypeOn(t); }));
    connect(gsm_, &QCheckBox::clicked, this, handle([&e](bool t) { e.OnTypeBox(SignalTypeBox::Gsm, t); }));
    connect(dect_, &QCheckBox::clicked, this, handle([&e](bool t) { e.OnTypeBox(SignalTypeBox::Dect, t); }));
    connect(bluetooth_, &QCheckBox::clicked, this,
            handle([&e](bool t) { e.OnTypeBox(SignalTypeBox::Bluetooth, t); }));
    connect(wlan_, &QCheckBox::clicked, this, handle([&e](bool t) { e.OnTypeBox(SignalTypeBox::Wlan, t); }));
    connect(allModules_, &QRadioButton::clicked, this, handle([&e](bool t) { e.OnAllModules(t); }));
    connect(selectedModules_, &QRadioButton::clicked, this, handle([&e](bool t) { e.OnSelectedModules(t); }));
    connect(moduleList_, &QLineEdit::textEdited, this,
            handle([&e](const QString& t) { e.OnModuleListText(t.toStdString()); }));
    connect(additionalInfo_, &QCheckBox::clicked, this, handle([&e](bool t) { e.OnAdditionalInfo(t); }));
    connect(autoRefresh_, &QCheckBox::clicked, this, handle([&e](bool t) { e.OnAutoRefresh(t); }));
    connect(deleteLogs, &QPushButton::clicked, this, handle([&e] { e.OnDeleteLogs(); }));
    connect(save, &QPushButton::clicked, this, handle([&e] { e.OnSaveToFile(); }));
    connect(list_->header(), &QHeaderView::sectionClicked, this, handle([&e](int c) { e.OnColumnClick(c); }));

    // The timers run while the window is hidden too.
    autoRefresh1_.setInterval(LogWindow::AutoRefreshMs);
    filterRefresh2_.setInterval(LogWindow::FilterRefreshMs);
    connect(&autoRefresh1_, &QTimer::timeout, this, handle([&e] { e.OnTimer1(); }));
    connect(&filterRefresh2_, &QTimer::timeout, this, handle([&e] { e.OnTimer2(); }));
    autoRefresh1_.start();
    filterRefresh2_.start();

    resize(int(TemplateWidth * unitX_), int(TemplateHeight * unitY_));
    setWindowTitle(Text(engine_.Title()));
    Render();
}

QWidget* CDlgPrt::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void CDlgPrt::AfterHandler() {
    Render();
    if (engine_.Busy() && !continuing_) {
        continuing_ = true;
        setCursor(Qt::BusyCursor);
        QTimer::singleShot(0, this, &CDlgPrt::ContinueRefill);
    }
}

void CDlgPrt::ContinueRefill() {
    continuing_ = false;
    engine_.ContinueRefill();
    if (!engine_.Busy()) unsetCursor();
    AfterHandler();
}

void CDlgPrt::Render() {
    const LogFilter& f = engine_.Filter();
    SetChecked(fullList_, !f.useConditions);
    SetChecked(conditions_, f.useConditions != 0);
    SetChecked(toOn_, f.toOn != 0);
    SetChecked(additionalInfo_, engine_.Settings().logReportAdditionalInfo != 0);
    SetChecked(autoRefresh_, engine_.Settings().logAutoRefresh != 0);
    SetChecked(fromOn_, f.fromOn != 0);
    SetChecked(minDurationOn_, f.minDurationOn != 0);
    SetChecked(frequencyOn_, f.frequencyOn != 0);
    SetChecked(typeOn_, f.typeOn != 0);
    SetChecked(gsm_, f.typeGsm != 0);
    SetChecked(dect_, f.typeDect != 0);
    SetChecked(bluetooth_, f.typeBluetooth != 0);
    SetChecked(wlan_, f.typeWlan != 0);
    SetChecked(allModules_, !f.selectedModulesOn);
    SetChecked(selectedModules_, f.selectedModulesOn != 0);
    SetText(minLength_, engine_.MinLengthText());
    SetText(frequencyFrom_, engine_.FrequencyFromText());
    SetText(frequencyTo_, engine_.FrequencyToText());
    SetText(moduleList_, engine_.ModuleListText());
    for (auto [picker, time] :
         {std::pair{fromPicker_, engine_.FromTime()}, std::pair{toPicker_, engine_.ToTime()}}) {
        if (picker->dateTime().toSecsSinceEpoch() == time) continue;
        const QSignalBlocker block(picker);
        picker->setDateTime(FromSeconds(time));
    }
    toPicker_->setEnabled(engine_.ToPickerEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{fromOn_, minDurationOn_, frequencyOn_, typeOn_,
                                                      allModules_, selectedModules_})
        w->setEnabled(engine_.ConditionControlsEnabled());
    QStringList headers;
    for (int c = 0; c < LogColumnCount; ++c) headers << Text(engine_.ColumnHeader(c));
    list_->setHeaderLabels(headers);
    if (engine_.ListVersion() != shownListVersion_) FillList();
}

void CDlgPrt::FillList() {
    shownListVersion_ = engine_.ListVersion();
    shown_->setText(Text(engine_.EventsShownText()));
    const int sortColumn = engine_.Settings().logSortColumn;
    const QColor shade = palette().color(QPalette::AlternateBase).darker(108);
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(engine_.Rows().size()));
    for (const LogRow& row : engine_.Rows()) {
        auto* item = new QTreeWidgetItem;
        for (int c = 0; c < LogColumnCount; ++c) {
            item->setText(c, Text(row[c].text));
            item->setTextAlignment(c, Qt::AlignCenter);
            // The values the report shows in red are red here too.
            if (row[c].red) item->setForeground(c, QColor(0xff, 0, 0));
            if (c == sortColumn && c >= 1 && c <= 10 && !row[c].text.empty()) item->setBackground(c, shade);
        }
        items.append(item);
    }
    list_->clear();
    list_->addTopLevelItems(items);
    list_->scrollToTop();
}

void CDlgPrt::closeEvent(QCloseEvent* event) {
    std::array<int, LogColumnCount> widths{};
    for (int c = 0; c < LogColumnCount; ++c) widths[c] = list_->columnWidth(c);
    engine_.OnCloseFromCaption(widths);
    event->ignore();
    hide();
}

void CDlgPrt::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        hide();  // the column widths are not stored
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDlgPrt::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOutList();
}

// The list keeps its left and top; its right margin equals its left one, its bottom lies 10
// pixels above the bottom of the window.
void CDlgPrt::LayOutList() {
    const int left = list_->x(), top = list_->y();
    list_->setGeometry(left, top, std::max(0, width() - 2 * left),
                       std::max(0, height() - ListBottomMargin - top));
}

}  // namespace kestal

#include "moc_CDlgPrt.cpp"
