/*
 * Puts five text edits into a grid the caller supplies and reads their contents back. The
 * constructor creates the edits before laying out rows 0 to 3, and the later calls go through the
 * same stored pointers. The dialog owns the edits, so those pointers are good only while it lives.
 */
#include "ui/ServiceTimingRows.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/FormDialog.h"

namespace kestal {

namespace {

// The decimal id becomes the object name, so an edit can also be found with findChild on the
// dialog.
QLineEdit* NewTimingEdit(QWidget& dialog, int id, const std::string& text) {
    QLineEdit* edit = NewEdit(text, 5);
    edit->setParent(&dialog);
    edit->setObjectName(QString::number(id));
    return edit;
}

// Made without a parent; the label gets one through the layout it is added to.
QLabel* Text(const char* utf8) {
    return new QLabel(QString::fromUtf8(utf8));
}

void AddRow(QGridLayout& grid, int row, const char* label, QLineEdit* edit, const char* unit) {
    grid.addWidget(Text(label), row, 0);
    grid.addWidget(edit, row, 1);
    grid.addWidget(Text(unit), row, 2);
}

}  // namespace

ServiceTimingRows::ServiceTimingRows(QWidget& dialog, QGridLayout& grid, const ServiceTimings& t,
                                     const ServiceTimingLabels& labels)
    : identOnDelay_(NewTimingEdit(dialog, IdIdentOnDelay, t.identOnDelay)),
      identOffDelay_(NewTimingEdit(dialog, IdIdentOffDelay, t.identOffDelay)),
      levelAlarmHits_(NewTimingEdit(dialog, IdLevelAlarmHits, t.levelAlarmHits)),
      levelAlarmWindow_(NewTimingEdit(dialog, IdLevelAlarmWindow, t.levelAlarmWindow)),
      logOffDelay_(NewTimingEdit(dialog, IdLogOffDelay, t.logOffDelay)) {
    AddRow(grid, 0, labels.identOnDelay, identOnDelay_, labels.delayUnit);
    AddRow(grid, 1, labels.identOffDelay, identOffDelay_, labels.delayUnit);

    // "... 9 раз из 15": the hits and the window on one line.
    auto* window = new QHBoxLayout;
    // Column 2 holds a nested layout here, since a second edit has to follow the hits; the
    // trailing stretch keeps its items packed to the left.
    window->addWidget(Text("раз из"));
    window->addWidget(levelAlarmWindow_);
    window->addWidget(Text("1 ед.= 0.5 сек"));
    window->addStretch();
    grid.addWidget(Text("Тревога по уровням при превышении порога"), 2, 0);
    grid.addWidget(levelAlarmHits_, 2, 1);
    grid.addLayout(window, 2, 2);

    AddRow(grid, 3, "Задержка на выключение записи в протоколе", logOffDelay_, labels.delayUnit);
    // Spare width goes to the last column, so the edits stay next to their labels.
    grid.setColumnStretch(2, 1);
}

ServiceTimings ServiceTimingRows::Timings() const {
    // Values are matched by position, so this order must follow that of the fields in
    // ServiceTimings.
    return {EngineText(identOnDelay_->text()), EngineText(identOffDelay_->text()),
            EngineText(levelAlarmHits_->text()), EngineText(levelAlarmWindow_->text()),
            EngineText(logOffDelay_->text())};
}

QLineEdit* ServiceTimingRows::Edit(int id) const {
    switch (id) {
        case IdIdentOnDelay:
            return identOnDelay_;
        case IdIdentOffDelay:
            return identOffDelay_;
        case IdLevelAlarmHits:
            return levelAlarmHits_;
        case IdLevelAlarmWindow:
            return levelAlarmWindow_;
        case IdLogOffDelay:
            return logOffDelay_;
        // An id outside the five gives null, which callers must check for.
        default:
            return nullptr;
    }
}

}  // namespace kestal
