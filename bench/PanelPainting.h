// One poll cycle's 32 panel passes, recorded once and painted as the panels in full view paint
// them: straight into the window's store, where the panel lies at an offset. A case of the next
// cycle paints only where each pass changed since the last, over the panel's steady layer (the
// first calls the passes drew the same, the templates among them).
#pragma once

#include <unistd.h>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <filesystem>
#include <memory>
#include <string>

#include "PanelPasses.h"
#include "monitor/CanvasRecording.h"
#include "monitor/NullCanvas.h"
#include "ui/QtCanvas.h"
#include "ui/SteadyLayer.h"

namespace kestal::bench {

struct PaintCase {
    const char* name;
    PanelPassOptions options;
    bool nextCycle = false;
};

inline constexpr PaintCase PaintCases[] = {
    {"standard", {false, 128, false, false}},
    {"spectrum-128", {true, 128, false, false}},
    {"spectrum-128-templates", {true, 128, true, false}},
    {"spectrum-16-templates", {true, 16, true, false}},
    {"spectrum-1-templates", {true, 1, true, false}},
    {"standard-next", {false, 128, false, false}, true},
    {"spectrum-128-next", {true, 128, false, false}, true},
    {"spectrum-128-templates-next", {true, 128, true, false}, true},
    {"spectrum-16-templates-next", {true, 16, true, false}, true},
};

// The client area of a spectrum panel; the standard panels are measured at the same size.
constexpr int PaintWidth = 560;
constexpr int PaintHeight = 290;

class PanelPainting {
  public:
    explicit PanelPainting(const PaintCase& c) : nextCycle_(c.nextCycle) {
        const PanelPassOptions options = c.options;
        NullCanvas settling{PaintWidth, PaintHeight};
        const std::string log = (std::filesystem::temp_directory_path() /
                                 ("kestal-bench-paint-" + std::to_string(::getpid()) + ".dat"))
                                    .string();
        PanelPasses passes(options, log, settling);
        for (int m = 0; m < MaxModules; ++m) {
            last_[m].Start(PaintWidth, PaintHeight);
            passes.Pass(m, last_[m]);
        }
        passes.NextReports(1);
        for (int m = 0; m < MaxModules; ++m) {
            drawings_[m].Start(PaintWidth, PaintHeight);
            passes.Pass(m, drawings_[m]);
            if (!nextCycle_) continue;
            // As after three passes with the same first calls.
            layers_[m].Follow(last_[m], drawings_[m]);
            layers_[m].Follow(last_[m], drawings_[m]);
        }
    }

    void PaintAll() {
        for (int m = 0; m < MaxModules; ++m) {
            QPainter painter(&store_);
            painter.translate(PanelInStore);
            if (nextCycle_) {
                // The panel asks Qt to repaint a wider region, and paints only what changed.
                FindChanges(last_[m], drawings_[m], changed_, drawings_[m].SameFirstCalls(last_[m]));
                asked_ = ScreenRegion(changed_);
                layers_[m].Paint(painter, drawings_[m], &changed_);
            } else {
                PaintRecording(painter, drawings_[m]);
            }
        }
    }

  private:
    static constexpr QPoint PanelInStore{14, 104};

    bool nextCycle_;
    CanvasRecording last_[MaxModules];
    CanvasRecording drawings_[MaxModules];
    SteadyLayer layers_[MaxModules];
    ChangedArea changed_;
    QRegion asked_;
    QImage store_{PaintWidth + 40, PaintHeight + 120, QImage::Format_RGB32};
};

// Text needs a GUI application; offscreen unless the caller chose a platform.
inline std::unique_ptr<QGuiApplication> PaintingApplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace kestal::bench
