// One poll cycle's 32 panel passes, recorded once and painted as the panels paint them: onto an
// image of the panel's client size, through the recording's painting, and copied to the screen's
// image. A case of the next cycle paints and copies only where each pass changed since the last.
#pragma once

#include <unistd.h>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <memory>
#include <string>

#include "PanelPasses.h"
#include "monitor/CanvasRecording.h"
#include "monitor/NullCanvas.h"
#include "ui/QtCanvas.h"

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
        }
    }

    void PaintAll() {
        for (int m = 0; m < MaxModules; ++m) {
            QRegion shown(0, 0, PaintWidth, PaintHeight);
            {
                QPainter painter(&image_);
                if (nextCycle_) {
                    // What the panel asks Qt to repaint, and paints when asked.
                    FindChanges(last_[m], drawings_[m], changed_);
                    shown = ScreenRegion(changed_);
                    painted_.Start(PaintWidth, PaintHeight);
                    for (const QRect& part : shown)
                        painted_.Add({part.left(), part.top(), part.right() + 1, part.bottom() + 1});
                    PaintRecording(painter, drawings_[m], painted_);
                } else {
                    PaintRecording(painter, drawings_[m]);
                }
            }
            QPainter painter(&screen_);
            for (const QRect& part : shown) painter.drawImage(part, image_, part);
        }
    }

  private:
    bool nextCycle_;
    CanvasRecording last_[MaxModules];
    CanvasRecording drawings_[MaxModules];
    ChangedArea changed_;
    ChangedArea painted_;
    QImage image_{PaintWidth, PaintHeight, QImage::Format_RGB32};
    QImage screen_{PaintWidth, PaintHeight, QImage::Format_RGB32};
};

// Text needs a GUI application; offscreen unless the caller chose a platform.
inline std::unique_ptr<QGuiApplication> PaintingApplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace kestal::bench
