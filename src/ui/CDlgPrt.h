// A log window: the filter controls, the list and the buttons laid out as the dialog template
// places them (dialog units from the font), over the engine's LogWindow. Each control's signal
// goes to its handler there; the window then shows what the engine holds. A refill that still
// reads goes on in slices between the window's other events, under a busy cursor.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdint>
#include <map>

namespace kestal {

class LogWindow;

class CDlgPrt : public QDialog {
    Q_OBJECT
  public:
    CDlgPrt(LogWindow& engine, QWidget* parent = nullptr);

    LogWindow& Engine() { return engine_; }
    QTreeWidget& List() { return *list_; }
    QWidget* Control(int id) const;  // by the template's control id
    // Shows what the engine holds now (after a handler, a timer or a slice of a refill).
    void Render();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    template <class Widget>
    Widget* Make(int id, const char* text, int x, int y, int w, int h);
    void AfterHandler();
    void ContinueRefill();
    void FillList();
    void LayOutList();

    LogWindow& engine_;
    double unitX_ = 1.5, unitY_ = 1.625;  // pixels per dialog unit
    std::map<int, QWidget*> controls_;
    QTreeWidget* list_ = nullptr;
    QLineEdit *shown_, *minLength_, *frequencyFrom_, *frequencyTo_, *moduleList_;
    QDateTimeEdit *fromPicker_, *toPicker_;
    QRadioButton *fullList_, *conditions_, *allModules_, *selectedModules_;
    QCheckBox *toOn_, *fromOn_, *minDurationOn_, *frequencyOn_, *typeOn_, *gsm_, *dect_, *bluetooth_, *wlan_,
        *additionalInfo_, *autoRefresh_;
    QTimer autoRefresh1_, filterRefresh2_;
    std::uint32_t shownListVersion_ = 0;
    bool continuing_ = false;
};

}  // namespace kestal
