// Recorded drawings painted through the QtCanvas come out exactly as the drawing semantics
// define them, pixel for pixel: however the canvas groups its calls into QPainter's, the panels
// look the same.
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "monitor/CanvasRecording.h"
#include "monitor/SpectrumDisplay.h"
#include "ui/QtCanvas.h"
#include "ui/SteadyLayer.h"

using namespace kestal;

namespace {

QRgb ToRgb(Color c) {
    return qRgb(c.r, c.g, c.b);
}

// The reference: every pixel set on its own. Fills and outlines clip to the image; lines of
// one pixel run from the current point by Bresenham's steps and leave out their end point; text
// lies on a white cell as wide as its advance and as high as its font. Wide pens are Qt's own
// stroke here as in the canvas.
class PixelCanvas final : public Canvas {
  public:
    explicit PixelCanvas(QImage& image) : image_(image) {}

    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }

    void FillRect(int left, int top, int right, int bottom, Color color) override {
        for (int y = std::max(top, 0); y < std::min(bottom, Height()); ++y)
            for (int x = std::max(left, 0); x < std::min(right, Width()); ++x)
                image_.setPixel(x, y, ToRgb(color));
    }

    void Rectangle(int left, int top, int right, int bottom) override {
        if (right <= left || bottom <= top) return;
        const int w = std::max(pen_.width, 1);
        FillRect(left, top, right, bottom, colors::White);
        FillRect(left, top, right, top + w, pen_.color);
        FillRect(left, bottom - w, right, bottom, pen_.color);
        FillRect(left, top, left + w, bottom, pen_.color);
        FillRect(right - w, top, right, bottom, pen_.color);
    }

    void MoveTo(int x, int y) override {
        penX_ = x;
        penY_ = y;
    }

    void LineTo(int x, int y) override {
        if (pen_.width > 1) {
            QPainter painter(&image_);
            painter.setPen(
                QPen(QColor(ToRgb(pen_.color)), pen_.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(penX_, penY_, x, y);
        } else {
            int cx = penX_, cy = penY_;
            const int dx = std::abs(x - cx), sx = cx < x ? 1 : -1;
            const int dy = -std::abs(y - cy), sy = cy < y ? 1 : -1;
            int err = dx + dy;
            while (cx != x || cy != y) {
                if (image_.rect().contains(cx, cy)) image_.setPixel(cx, cy, ToRgb(pen_.color));
                const int e2 = 2 * err;
                if (e2 >= dy) {
                    err += dy;
                    cx += sx;
                }
                if (e2 <= dx) {
                    err += dx;
                    cy += sy;
                }
            }
        }
        MoveTo(x, y);
    }

    void TextOut(int x, int y, std::string_view utf8) override {
        if (utf8.empty()) return;
        const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        const QFont qfont = QtFontFor(font_);
        const QFontMetrics metrics(qfont);
        QPainter painter(&image_);
        painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), Qt::white);
        painter.setFont(qfont);
        painter.setPen(QColor(ToRgb(textColor_)));
        painter.drawText(QPoint(x, y + metrics.ascent()), text);
    }

    Color SetTextColor(Color color) override { return std::exchange(textColor_, color); }
    Pen SelectPen(Pen pen) override { return std::exchange(pen_, pen); }
    Font SelectFont(Font font) override { return std::exchange(font_, font); }

  private:
    QImage& image_;
    Color textColor_ = colors::Black;
    Pen pen_{};
    Font font_{};
    int penX_ = 0;
    int penY_ = 0;
};

// Small pseudo-random levels, the same on every run.
struct Levels {
    unsigned state;
    int Next(int below) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<unsigned>(below));
    }
};

// A module whose templates jump up and down by any height, stay flat for a while, reach past the
// templates' top limit and drop to 0; its spectrum has bars of every height, some past the top.
void FillSpectrum(ModuleState& st) {
    Levels levels{7};
    int main = 60, dynamic = 70;
    for (std::size_t i = 0; i < SpectrumPoints; ++i) {
        if (i % 23 >= 6) {  // else flat
            main = levels.Next(10) == 0 ? 0 : levels.Next(230);
            dynamic = std::clamp(main + levels.Next(41) - 20, 0, 255);
        }
        st.mainTemplate[i] = static_cast<std::uint8_t>(main);
        st.dynamicTemplate[i] = static_cast<std::uint8_t>(dynamic);
        st.spectrum[i] = static_cast<std::uint8_t>(i % 61 == 0 ? 255 : levels.Next(140));
        st.averagedSpectrum[i] = st.spectrum[i] * 256;
    }
    st.averagedSpectrum[SpectrumPoints] = 150;      // the strip's blue bar
    st.averagedSpectrum[SpectrumPoints + 1] = 90;   // its black mark
    st.averagedSpectrum[SpectrumPoints + 2] = 120;  // the red mark of Detecting
    st.cursorX = 200;
    st.eventsOpened = 3;
}

struct SpectrumCase {
    int span;
    int start;
    bool templates;
    bool gain4;
};

// The next cycle's spectrum: noise on the bars of a part of the band, the cursor moved, a
// template step higher, the strip's bar lower.
void NextCycle(ModuleState& st) {
    Levels levels{11};
    for (std::size_t i = 200; i < 260; ++i)
        st.spectrum[i] = static_cast<std::uint8_t>(std::clamp(st.spectrum[i] + levels.Next(7) - 3, 0, 255));
    st.mainTemplate[300] = static_cast<std::uint8_t>(st.mainTemplate[300] / 2 + 40);
    st.averagedSpectrum[SpectrumPoints] = 140;
    st.cursorX = 230;
}

// One spectrum pass of the display at 560 x 290, as the panel records it; cycle 1 is the one
// after cycle 0.
void RecordSpectrum(CanvasRecording& drawing, SpectrumCase c, int cycle = 0) {
    drawing.Start(560, 290);
    drawing.FillRect(0, 0, 560, 290, colors::PanelBackground);
    auto st = std::make_unique<ModuleState>(0);
    FillSpectrum(*st);
    if (cycle == 1) NextCycle(*st);
    SettingsBlock s{};
    s.spectrumSpan = static_cast<std::uint8_t>(c.span);
    s.spectrumStart = static_cast<std::uint16_t>(c.start);
    s.spectrumGain = c.gain4 ? 1 : 0;
    s.showMainTemplate = s.showDynamicTemplate = c.templates ? 1 : 0;
    s.modeFlags = ModeDetecting;
    std::int32_t mode = SubtractOff;
    DrawSpectrum(drawing, *st, s, mode);
}

// Lines from a centre to every direction, short and long, steep and shallow, and a chain of
// joined steps, in two colours.
void RecordLines(CanvasRecording& drawing, bool moved = false) {
    drawing.Start(90, 90);
    for (int i = 0; i < 48; ++i) {
        const double angle = i * 3.14159265358979 / 24;
        const int length = 8 + (i % 5) * 9;
        drawing.SelectPen(Pen{i % 2 ? colors::Red : colors::Black, 1});
        drawing.MoveTo(45, 45);
        drawing.LineTo(45 + static_cast<int>(std::lround(length * std::cos(angle))),
                       45 + static_cast<int>(std::lround(length * std::sin(angle))));
    }
    drawing.SelectPen(Pen{colors::Blue, 1});
    Levels levels{3};
    drawing.MoveTo(1, 40);
    for (int x = 0; x < 90; ++x) drawing.LineTo(x, levels.Next(90));
    // Steps to the next column of every height near the flat, as templates make them.
    drawing.MoveTo(0, 80);
    for (int x = 1, y = 80; x < 40; ++x) drawing.LineTo(x, y += (x * 7 % 5) - 2);
    drawing.MoveTo(-5, -7);  // running off the area
    drawing.LineTo(100, moved ? 64 : 60);
    drawing.LineTo(100, 95);
}

// Fills, outlines, lines and texts of several colours laid over one another: a later drawing
// covers an earlier one of another colour, never the other way round.
// changed: the same drawing as a panel's next pass might make it, some calls changed in place
// (a fill moved and grown, a text, the lines' colour and place).
void RecordLayers(CanvasRecording& drawing, bool changed = false) {
    drawing.Start(120, 60);
    drawing.FillRect(0, 0, 120, 60, colors::PanelBackground);
    if (changed)
        drawing.FillRect(12, 10, 60, 44, colors::Red);
    else
        drawing.FillRect(10, 10, 60, 40, colors::Red);
    drawing.SelectFont(SpectrumFont);
    drawing.TextOut(20, 15, changed ? "434.0MHz" : "433.9MHz");
    drawing.SelectPen(Pen{changed ? colors::Blue : colors::Red, 1});
    drawing.MoveTo(5, changed ? 22 : 20);
    drawing.LineTo(110, changed ? 22 : 20);
    drawing.MoveTo(30, 5);
    drawing.LineTo(30, 55);
    drawing.FillRect(50, 30, 100, 50, colors::Blue);
    drawing.MoveTo(40, 35);
    drawing.LineTo(90, 45);
    drawing.SelectPen(Pen{colors::Black, 2});
    drawing.Rectangle(70, 5, 110, 25);
    drawing.SelectPen(Pen{colors::Red, 5});
    drawing.MoveTo(0, changed ? 55 : 59);
    drawing.LineTo(50, 30);
    drawing.SetTextColor(colors::Blue);
    drawing.TextOut(60, 40, "GSM");
    drawing.FillRect(65, 42, 75, 48, colors::Red);
    // Spans of one colour one after the other: touching, one pixel apart, overlapping.
    drawing.FillRect(100, 30, 104, 35, colors::Black);
    drawing.FillRect(100, 35, 104, 37, colors::Black);
    drawing.FillRect(100, 38, 104, 42, colors::Black);
    drawing.FillRect(100, 40, 104, 45, colors::Black);
    drawing.FillRect(80, 50, 85, 53, colors::Black);
    drawing.FillRect(86, 50, 90, 53, colors::Black);
    drawing.FillRect(90, 50, 95, 53, colors::Black);
}

// Texts a next pass writes again in the same place: a figure of a readout, a text grown longer,
// a kerned pair, an accent, a colour, one gone, one shorter, and fills over them.
void RecordTexts(CanvasRecording& drawing, bool changed) {
    drawing.Start(300, 100);
    drawing.FillRect(0, 0, 300, 100, colors::PanelBackground);
    drawing.SelectFont(SpectrumFont);
    drawing.TextOut(0, 0, changed ? "Peak level=-45.3dB at 433.2MHz" : "Peak level=-47.3dB at 433.2MHz");
    drawing.TextOut(3, 30, changed ? "cursor=-5.1dB AVA" : "cursor=-15.1dB AWA");
    drawing.SetTextColor(changed ? colors::Red : colors::Blue);
    drawing.TextOut(10, 60, "GSM");
    drawing.SetTextColor(colors::Red);
    drawing.TextOut(
        60, 60, changed ? "D\u00e9tect\u00e9 \u05e9\u05dc\u05d5\u05dd" : "De\u0301tecte \u05e9\u05dc\u05dd");
    drawing.FillRect(100, 5, 103, 45, colors::Blue);
    drawing.TextOut(150, 80, changed ? "" : "gone");
    drawing.TextOut(220, 80, changed ? "7 dB  " : "17 dB  ");  // the white cell's end, where no glyph is
}

// A readout of which one figure changed.
void RecordReadout(CanvasRecording& drawing, bool changed) {
    drawing.Start(300, 30);
    drawing.FillRect(0, 0, 300, 30, colors::PanelBackground);
    drawing.SelectFont(SpectrumFont);
    drawing.TextOut(0, 0, changed ? "Peak level=-45.3dB at 433.2MHz" : "Peak level=-47.3dB at 433.2MHz");
}

// A block of pixels between fills: over what came before it, under what comes after.
void RecordPixels(CanvasRecording& drawing, int blockX) {
    drawing.Start(80, 40);
    drawing.FillRect(0, 0, 80, 40, colors::PanelBackground);
    drawing.FillRect(5, 5, 12, 30, colors::Red);  // a narrow span, still waiting in the batch
    std::vector<std::uint32_t> block(40 * 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = 0xff000000u | std::uint32_t(i * 2654435761u >> 8);
    drawing.DrawPixels(blockX, 10, 40, 20, block.data());
    drawing.FillRect(30, 0, 34, 40, colors::Blue);
}

enum class Painting {
    Reference,   // pixel by pixel
    IntoImage,   // the canvas writes narrow spans straight into the painter's image
    ByQPainter,  // a clipped painter: everything goes through QPainter's own calls
};

QImage Painted(const CanvasRecording& drawing, Painting how) {
    QImage image(drawing.Width(), drawing.Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (how == Painting::Reference) {
        PixelCanvas canvas(image);
        drawing.Replay(canvas);
    } else {
        QPainter painter(&image);
        if (how == Painting::ByQPainter) painter.setClipRect(image.rect());
        QtCanvas canvas(painter, image.width(), image.height());
        drawing.Replay(canvas);
    }
    return image;
}

// Where two images first differ, or an empty text.
QString FirstDifference(const QImage& got, const QImage& want) {
    if (got.size() != want.size()) return QStringLiteral("sizes differ");
    int differing = 0;
    QString first;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && differing++ == 0)
                first = QStringLiteral("(%1, %2): %3 instead of %4")
                            .arg(x)
                            .arg(y)
                            .arg(got.pixel(x, y), 6, 16)
                            .arg(want.pixel(x, y), 6, 16);
    return differing == 0 ? QString()
                          : QStringLiteral("%1 pixels differ, first at %2").arg(differing).arg(first);
}

int Colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

long long AreaOf(const QRegion& region) {
    long long area = 0;
    for (const QRect& r : region) area += static_cast<long long>(r.width()) * r.height();
    return area;
}

using Recorder = std::function<void(CanvasRecording&)>;

}  // namespace

Q_DECLARE_METATYPE(Recorder)

class QtCanvasPixelsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void aDrawingPaintsAsItsPixelsOneByOne_data() {
        QTest::addColumn<Recorder>("record");
        const auto spectrum = [](SpectrumCase c) {
            return Recorder([c](CanvasRecording& d) { RecordSpectrum(d, c); });
        };
        QTest::newRow("template steps, span 1") << spectrum({1, 4096, true, false});
        QTest::newRow("template steps, span 16") << spectrum({16, 4096, true, false});
        QTest::newRow("template steps, span 128") << spectrum({128, 0, true, false});
        QTest::newRow("span 32 from the band's start: left margin") << spectrum({32, 0, true, false});
        QTest::newRow("bars at gain 4, past the top") << spectrum({128, 0, false, true});
        QTest::newRow("lines in every direction") << Recorder([](CanvasRecording& d) { RecordLines(d); });
        QTest::newRow("colours laid over each other")
            << Recorder([](CanvasRecording& d) { RecordLayers(d); });
        QTest::newRow("a block of pixels between fills")
            << Recorder([](CanvasRecording& d) { RecordPixels(d, 8); });
    }
    void aDrawingPaintsAsItsPixelsOneByOne() {
        QFETCH(Recorder, record);
        CanvasRecording drawing;
        record(drawing);
        const QImage want = Painted(drawing, Painting::Reference);
        for (const Painting how : {Painting::IntoImage, Painting::ByQPainter}) {
            const QString difference = FirstDifference(Painted(drawing, how), want);
            QVERIFY2(
                difference.isEmpty(),
                qPrintable((how == Painting::IntoImage ? "into the image: " : "by QPainter: ") + difference));
        }
        QVERIFY(Colours(want) >= 4);  // the fixture drew what it meant to, not a blank area
    }

    // The screen shows the last pass. The next one is painted only where it changed: exactly
    // there over the last pass's pixels, and over the part of the screen the panel asks to be
    // repainted into an image another panel has left its pixels in, that part then copied to the
    // screen. Both show what the next pass painted whole shows.
    void aPassPaintedWhereItChangedShowsTheWholePass_data() {
        QTest::addColumn<Recorder>("last");
        QTest::addColumn<Recorder>("next");
        QTest::addColumn<double>("mostChanged");  // of the area
        QTest::addColumn<bool>("layered");        // a steady layer made: a template shared at least
        const auto spectrum = [](SpectrumCase c, int cycle) {
            return Recorder([c, cycle](CanvasRecording& d) { RecordSpectrum(d, c, cycle); });
        };
        QTest::newRow("span 128, templates: the next cycle")
            << spectrum({128, 0, true, false}, 0) << spectrum({128, 0, true, false}, 1) << 0.5 << true;
        QTest::newRow("span 16, templates: the next cycle")
            << spectrum({16, 4096, true, false}, 0) << spectrum({16, 4096, true, false}, 1) << 0.5 << true;
        QTest::newRow("span 1, templates: the next cycle")
            << spectrum({1, 4096, true, false}, 0) << spectrum({1, 4096, true, false}, 1) << 0.5 << false;
        QTest::newRow("templates shown")
            << spectrum({128, 0, false, false}, 0) << spectrum({128, 0, true, false}, 0) << 1.0 << false;
        QTest::newRow("colours laid over each other, moved")
            << Recorder([](CanvasRecording& d) { RecordLayers(d); })
            << Recorder([](CanvasRecording& d) { RecordLayers(d, true); }) << 1.0 << false;
        QTest::newRow("lines running off the area, moved")
            << Recorder([](CanvasRecording& d) { RecordLines(d); })
            << Recorder([](CanvasRecording& d) { RecordLines(d, true); }) << 1.0 << false;
        QTest::newRow("texts written again")
            << Recorder([](CanvasRecording& d) { RecordTexts(d, false); })
            << Recorder([](CanvasRecording& d) { RecordTexts(d, true); }) << 1.0 << false;
        QTest::newRow("a figure of a readout changed: its glyphs only")
            << Recorder([](CanvasRecording& d) { RecordReadout(d, false); })
            << Recorder([](CanvasRecording& d) { RecordReadout(d, true); }) << 0.25 << false;
        QTest::newRow("a block of pixels moved")
            << Recorder([](CanvasRecording& d) { RecordPixels(d, 8); })
            << Recorder([](CanvasRecording& d) { RecordPixels(d, 20); }) << 1.0 << false;
    }
    void aPassPaintedWhereItChangedShowsTheWholePass() {
        QFETCH(Recorder, last);
        QFETCH(Recorder, next);
        QFETCH(double, mostChanged);
        QFETCH(bool, layered);
        CanvasRecording before, after;
        last(before);
        next(after);
        const QImage want = Painted(after, Painting::Reference);
        ChangedArea changed;
        FindChanges(before, after, changed);
        const QRegion screenPart = ScreenRegion(changed);
        QVERIFY(!changed.Empty());
        QVERIFY(AreaOf(screenPart) <= mostChanged * after.Width() * after.Height());
        ChangedArea screenArea;
        screenArea.Start(after.Width(), after.Height());
        for (const QRect& part : screenPart)
            screenArea.Add({part.left(), part.top(), part.right() + 1, part.bottom() + 1});
        for (const Painting how : {Painting::IntoImage, Painting::ByQPainter}) {
            const auto named = [how](const QString& difference) {
                return (how == Painting::IntoImage ? "into the image: " : "by QPainter: ") + difference;
            };
            QImage pixels = Painted(before, how);
            {
                QPainter painter(&pixels);
                if (how == Painting::ByQPainter) painter.setClipRect(pixels.rect());
                PaintRecording(painter, after, changed);
            }
            QString difference = FirstDifference(pixels, want);
            QVERIFY2(difference.isEmpty(), qPrintable(named("where it changed: " + difference)));

            QImage screen = Painted(before, how);
            QImage scratch(after.Width(), after.Height(), QImage::Format_RGB32);
            scratch.fill(qRgb(1, 2, 3));
            {
                QPainter painter(&scratch);
                if (how == Painting::ByQPainter) painter.setClipRect(scratch.rect());
                PaintRecording(painter, after, screenArea);
            }
            {
                QPainter painter(&screen);
                for (const QRect& part : screenPart) painter.drawImage(part, scratch, part);
            }
            difference = FirstDifference(screen, want);
            QVERIFY2(difference.isEmpty(), qPrintable(named("on the screen: " + difference)));
        }

        // Straight into a window's store, which holds the panel at an offset, partly outside it at
        // a negative one, and clips what its painter paints to the panel: the panel shows the
        // whole pass, and nothing around it is touched.
        for (const QPoint offset : {QPoint(17, 9), QPoint(-5, -4)}) {
            QImage store(after.Width() + 40, after.Height() + 30, QImage::Format_RGB32);
            store.fill(qRgb(1, 2, 3));
            store.paintEngine()->setSystemClip(QRegion(QRect(offset, QSize(after.Width(), after.Height()))));
            for (const bool next : {false, true}) {
                QPainter painter(&store);
                painter.translate(offset);
                if (next)
                    PaintRecording(painter, after, screenArea);
                else
                    PaintRecording(painter, before);
            }
            const QRect panel = QRect(offset, QSize(after.Width(), after.Height())) & store.rect();
            const QString difference =
                FirstDifference(store.copy(panel), want.copy(panel.translated(-offset)));
            QVERIFY2(difference.isEmpty(), qPrintable("in a window's store: " + difference));
            QPainter(&store).fillRect(panel, QColor(1, 2, 3));
            QCOMPARE(Colours(store), 1);
        }

        // The same where the calls the two passes have the same were kept as a layer: a third
        // pass like the last, and the next painted where it changed.
        SteadyLayer layer;
        layer.Follow(before, after);
        layer.Follow(before, after);
        QCOMPARE(layer.Calls() > 0, layered);
        QImage pixels = Painted(before, Painting::IntoImage);
        {
            QPainter painter(&pixels);
            layer.Paint(painter, after, &changed);
        }
        const QString difference = FirstDifference(pixels, want);
        QVERIFY2(difference.isEmpty(), qPrintable("over the steady layer: " + difference));
    }

    // The layer is made once the same first calls were drawn three passes in a row, kept while
    // they stay, and dropped when one of them changes; painted whole, it shows the whole pass.
    void aSteadyLayerIsKeptWhileItsFirstCallsStay() {
        CanvasRecording pass[4];
        RecordSpectrum(pass[0], {128, 0, true, false}, 0);
        RecordSpectrum(pass[1], {128, 0, true, false}, 1);  // the bars and a template step moved
        RecordSpectrum(pass[2], {128, 0, true, false}, 0);
        RecordSpectrum(pass[3], {128, 0, false, false}, 0);  // the templates hidden
        SteadyLayer layer;
        layer.Follow(pass[0], pass[1]);
        QCOMPARE(layer.Calls(), std::size_t{0});
        layer.Follow(pass[1], pass[2]);
        const std::size_t same = pass[2].SameFirstCalls(pass[1]);
        QVERIFY(same > 0 && same < pass[2].Calls());
        QCOMPARE(layer.Calls(), same);  // the dynamic template stayed, the main one moved
        layer.Follow(pass[2], pass[2]);
        QCOMPARE(layer.Calls(), same);  // kept, though more calls are the same now
        QImage pixels(560, 290, QImage::Format_RGB32);
        pixels.fill(qRgb(1, 2, 3));
        {
            QPainter painter(&pixels);
            layer.Paint(painter, pass[2]);
        }
        const QString difference = FirstDifference(pixels, Painted(pass[2], Painting::Reference));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        layer.Follow(pass[2], pass[3]);
        QCOMPARE(layer.Calls(), std::size_t{0});

        // A panel of no pixels (shrunk away) keeps none.
        CanvasRecording none;
        none.Start(0, 0);
        std::vector<PathStep> steps(300, PathStep{1, 1, false});
        none.Path(steps.data(), static_cast<int>(steps.size()));
        SteadyLayer empty;
        empty.Follow(none, none);
        empty.Follow(none, none);
        QCOMPARE(empty.Calls(), std::size_t{0});
    }

    // A pass that paints the whole panel first hides what was on the screen; where a drawing
    // leaves the area (a module not enabled draws nothing), the panel shows white.
    void aRecordingShowsWhiteWhereItLeavesTheArea() {
        const QRgb screen = qRgb(1, 2, 3), white = qRgb(255, 255, 255),
                   background = ToRgb(colors::PanelBackground);
        struct Case {
            const char* drawing;
            void (*draw)(Canvas&);
            QRgb corner;  // at (39, 29)
        };
        const Case cases[] = {
            {"nothing", [](Canvas&) {}, white},
            {"the panel's background", [](Canvas& c) { c.FillRect(0, 0, 40, 30, colors::PanelBackground); },
             background},
            {"a part of the panel", [](Canvas& c) { c.FillRect(0, 0, 39, 30, colors::PanelBackground); },
             white},
        };
        for (const Case& c : cases) {
            CanvasRecording drawing;
            drawing.Start(40, 30);
            c.draw(drawing);
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(screen);
            {
                QPainter painter(&image);
                PaintRecording(painter, drawing);
            }
            QVERIFY2(image.pixel(39, 29) == c.corner, c.drawing);
            QVERIFY2(image.pixel(0, 0) != screen, c.drawing);
        }
    }
};

QTEST_MAIN(QtCanvasPixelsTest)
#include "QtCanvasPixelsTest.moc"
