// The five timing rows that both service dialogs show, each with its own labels. Edits are
// named by their ids ("1001".."1005").
#pragma once

#include <QGridLayout>
#include <QLineEdit>

#include "settings/ServiceForms.h"

namespace kestal {

struct ServiceTimingLabels {
    const char* identOnDelay;
    const char* identOffDelay;
    const char* delayUnit;
};

class ServiceTimingRows {
  public:
    // Adds the rows to grid from its first row on, in three columns: label, edit, what follows.
    ServiceTimingRows(QWidget& dialog, QGridLayout& grid, const ServiceTimings& timings,
                      const ServiceTimingLabels& labels);

    ServiceTimings Timings() const;
    QLineEdit* Edit(int id) const;

  private:
    QLineEdit* identOnDelay_;
    QLineEdit* identOffDelay_;
    QLineEdit* levelAlarmHits_;
    QLineEdit* levelAlarmWindow_;
    QLineEdit* logOffDelay_;
};

}  // namespace kestal
