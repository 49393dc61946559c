// The canvas keeps the drawing semantics the panels rely on, down to the pixel.
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "monitor/MainView.h"
#include "ui/QtCanvas.h"

using namespace kestal;

namespace {

// qRgb gives an alpha of 255, which is also what QImage::pixel returns for an RGB32 image, so the
// checks can compare whole values exactly.
const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);
const QRgb RedPixel = qRgb(255, 0, 0);

// A white image drawn on through a QtCanvas.
struct Surface {
    QImage image{40, 30, QImage::Format_RGB32};
    // QImage's constructor leaves its pixels uninitialised. Without this fill, the checks that a
    // pixel stayed white would read garbage.
    Surface() { image.fill(Qt::white); }
    template <class Fn>
    void Draw(Fn&& fn) {
        // Painter and canvas live only for this call. The painter ends before Draw returns, so At
        // reads a finished image and a test may replace the image between construction and Draw.
        // Pen, font and colour selections therefore don't carry over from one Draw to the next.
        QPainter painter(&image);
        QtCanvas canvas(painter, image.width(), image.height());
        fn(canvas);
    }
    QRgb At(int x, int y) const { return image.pixel(x, y); }
};

}  // namespace

// The drawing tests paint through the Canvas interface and then read single pixels back from the
// image. Boxes and lines are half open throughout: the left, top or start pixel is painted, the
// right, bottom or end pixel is not. Because colours are compared exactly, fills and lines must be
// drawn without smoothing; only the text checks leave room for blended edges. A slot whose name
// ends in _data fills the table for the test of the same name, which then runs once for each row.
class QtCanvasTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void aFontWidthMakesTheAverageCharacterThatWide() {
        // The main view's font, 14 x 6: the live log's start time at x = 100 ends before the
        // duration's column at x = 190.
        const QFontMetricsF view(QtFontFor(ViewFont));
        // Half a pixel of tolerance: an average of 5.5 to 6.5 passes, since a stretched face
        // rarely lands on the width exactly.
        QVERIFY2(qAbs(view.averageCharWidth() - 6) <= 0.5,
                 qPrintable(QString::number(view.averageCharWidth())));
        // The text has 14 characters, about 14 * 6 = 84 pixels, so it fits the 90 between the two
        // columns with little to spare.
        QVERIFY(view.horizontalAdvance("18-12 17:31:29") < 190 - 100);

        QImage image(320, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is scanned below.
            QPainter painter(&image);
            QtCanvas canvas(painter, image.width(), image.height());
            canvas.SelectFont(ViewFont);
            canvas.TextOut(100, 0, "18-12 17:31:29");
        }
        // Columns 100 to 189 count towards inkBefore and 190 to 319 towards inkPast. Only pixels
        // darker than mid grey are ink, so a faint smoothed edge doesn't count. inkBefore has to
        // be checked as well, or a canvas that wrote nothing would pass.
        bool inkBefore = false, inkPast = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 100; x < image.width(); ++x)
                (x < 190 ? inkBefore : inkPast) |= qGray(image.pixel(x, y)) < 128;
        QVERIFY(inkBefore);
        QVERIFY(!inkPast);

        // A font without a width keeps the face's own proportions.
        QCOMPARE(QtFontFor(Font{"Arial Cyr", 14, 0, false}).stretch(), QFont().stretch());
    }

    void fillRectLeavesOutRightAndBottomEdges() {
        Surface s;
        // Paints columns 5 to 9 and rows 6 to 8. The checks take the first and last painted corner
        // and then one pixel beyond on the right, below and on the left.
        s.Draw([](Canvas& c) { c.FillRect(5, 6, 10, 9, colors::PanelBackground); });
        const QRgb bg = qRgb(176, 196, 222);
        QCOMPARE(s.At(5, 6), bg);
        QCOMPARE(s.At(9, 8), bg);
        QCOMPARE(s.At(10, 8), White);
        QCOMPARE(s.At(9, 9), White);
        QCOMPARE(s.At(4, 6), White);
    }

    void emptyOrInvertedRectanglesDrawNothing() {
        Surface s;
        s.Draw([](Canvas& c) {
            // One box of zero width, one with its corners swapped, and one outlined box of zero
            // width, for which the outline has to be dropped along with the fill. The whole image
            // is scanned, so swapping the corners back and painting 6 to 8 would be noticed too.
            c.FillRect(5, 5, 5, 10, colors::Red);
            c.FillRect(8, 8, 6, 6, colors::Red);
            c.Rectangle(12, 12, 12, 20);
        });
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) QCOMPARE(s.At(x, y), White);
    }

    void rectangleIsOutlinedWithThePenOverAWhiteFill() {
        Surface s;
        s.Draw([](Canvas& c) {
            // A blue ground lets the white interior be told from pixels the box never touched.
            c.FillRect(0, 0, 40, 30, colors::Blue);
            c.Rectangle(10, 5, 20, 15);
        });
        QCOMPARE(s.At(10, 5), Black);   // corner
        QCOMPARE(s.At(19, 14), Black);  // last pixel inside the box
        QCOMPARE(s.At(19, 10), Black);  // right edge at right - 1
        QCOMPARE(s.At(15, 14), Black);  // bottom edge at bottom - 1
        QCOMPARE(s.At(15, 10), White);  // interior filled white
        QCOMPARE(s.At(20, 10), qRgb(0, 0, 255));
        QCOMPARE(s.At(15, 15), qRgb(0, 0, 255));
    }

    void linesLeaveOutTheirEndPointAndUseTheSelectedPen() {
        Surface s;
        s.Draw([](Canvas& c) {
            c.SelectPen(Pen{colors::Red, 1});
            c.MoveTo(2, 3);
            // Leaves the current position at (12, 3), though that pixel isn't painted. The next
            // LineTo starts there and paints it, so joined lines have no gap at the corner.
            c.LineTo(12, 3);
            c.LineTo(12, 10);
        });
        QCOMPARE(s.At(2, 3), RedPixel);
        QCOMPARE(s.At(11, 3), RedPixel);
        QCOMPARE(s.At(12, 3), RedPixel);  // start of the second line
        QCOMPARE(s.At(12, 9), RedPixel);
        QCOMPARE(s.At(12, 10), White);  // end point left out
        QCOMPARE(s.At(1, 3), White);
    }

    void straightLinesInEveryDirectionRunFromTheirStartToBeforeTheirEnd() {
        Surface s;
        // The lines reach x = 40 and y = 40, outside the usual 40 x 30 image. Draw takes the
        // canvas size from the image it finds, so replacing it beforehand is enough.
        s.image = QImage(50, 50, QImage::Format_RGB32);
        s.image.fill(Qt::white);
        s.Draw([](Canvas& c) {
            // A leftward or upward line can't be drawn by swapping its ends. From x = 15 to 5 the
            // painted pixels are 15 down to 6; the swapped line would paint 5 to 14. The last
            // entry starts where it ends and must leave no pixel.
            const int lines[][4] = {
                {5, 20, 15, 20}, {15, 25, 5, 25}, {30, 5, 30, 15}, {35, 15, 35, 5}, {40, 40, 40, 40}};
            for (const auto& l : lines) {  // right, left, down, up, and none
                c.MoveTo(l[0], l[1]);
                c.LineTo(l[2], l[3]);
            }
        });
        // The scan goes two pixels past both ends, and the row beside the line shows that it is
        // one pixel thick.
        for (int x = 3; x <= 17; ++x) {
            QCOMPARE(s.At(x, 20), x >= 5 && x <= 14 ? Black : White);
            QCOMPARE(s.At(x, 25), x >= 6 && x <= 15 ? Black : White);
            QCOMPARE(s.At(x, 19), White);
        }
        for (int y = 3; y <= 17; ++y) {
            QCOMPARE(s.At(30, y), y >= 5 && y <= 14 ? Black : White);
            QCOMPARE(s.At(35, y), y >= 6 && y <= 15 ? Black : White);
            QCOMPARE(s.At(31, y), White);
        }
        QCOMPARE(s.At(40, 40), White);
    }

    void diagonalLineAndWidePen() {
        Surface s;
        s.Draw([](Canvas& c) {
            c.MoveTo(0, 0);
            c.LineTo(10, 10);
            c.SelectPen(Pen{colors::Red, 5});
            c.MoveTo(20, 5);
            // This line crosses row 15 at x = 20 + 10 * 15 / 20 = 27.5. Half the pen's width is
            // 2.5 across the slope, which is 2.5 / 0.8, or about 3.1 pixels, along the row. So x =
            // 29 lies inside, where a pen of width 1 would miss it.
            c.LineTo(35, 25);
        });
        for (int i = 0; i < 10; ++i) QCOMPARE(s.At(i, i), Black);
        QCOMPARE(s.At(10, 10), White);
        QCOMPARE(s.At(27, 15), RedPixel);  // on the wide line
        QCOMPARE(s.At(29, 15), RedPixel);  // two pixels beside its centre
        QCOMPARE(s.At(35, 5), White);
    }

    void textIsWrittenOnAnOpaqueWhiteCellInTheTextColour() {
        Surface s;
        s.image = QImage(120, 30, QImage::Format_RGB32);
        s.image.fill(qRgb(176, 196, 222));
        s.Draw([](Canvas& c) {
            const Color previous = c.SetTextColor(colors::Red);
            // A failing QCOMPARE returns from the function it stands in, here just the lambda, so
            // the pixel checks after Draw still run.
            QCOMPARE(previous, colors::Black);
            c.TextOut(4, 5, "GSM");
        });
        // The scanned area is 26 x 13 pixels, all of which the text's cell has to cover. Smoothed
        // glyph edges blend red with white and fall into none of the three counts, hence lower
        // limits for red and white but an exact zero for the background.
        int red = 0, white = 0, background = 0;
        for (int y = 5; y < 18; ++y)
            for (int x = 4; x < 30; ++x) {
                const QColor px(s.At(x, y));
                if (px.red() > 200 && px.green() < 80) ++red;
                if (s.At(x, y) == White) ++white;
                if (s.At(x, y) == qRgb(176, 196, 222)) ++background;
            }
        QVERIFY(red > 10);
        QVERIFY(white > 50);
        QCOMPARE(background, 0);                    // the cell hides what was below
        QCOMPARE(s.At(3, 8), qRgb(176, 196, 222));  // left of the text nothing changed
        QCOMPARE(s.At(60, 8), qRgb(176, 196, 222));
    }

    // Texts are laid out once and drawn from then on from that layout: the same pixels as
    // writing them afresh at their baseline, on the first drawing and on every later one.
    void aTextDrawnAgainLooksAsWrittenAfresh_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("text");
        QTest::newRow("system font") << "" << 0 << 0 << false << "Detecting";
        QTest::newRow("panel digits") << "Arial Cyr" << 14 << 0 << false << "15 (06)\u0434\u0411";
        QTest::newRow("bold percent") << "Arial Cyr" << 14 << 0 << true << "45.00%";
        // The tags and the ampersand must come out as plain characters, as drawText writes them. A
        // layout that guesses its text format would take them for markup.
        QTest::newRow("narrowed, markup-like")
            << "Arial Cyr" << 11 << 4 << false << "<b>433.900 MHz</b> & 220B";
    }
    void aTextDrawnAgainLooksAsWrittenAfresh() {
        QFETCH(QString, face);
        QFETCH(int, height);
        QFETCH(int, width);
        QFETCH(bool, bold);
        QFETCH(QString, text);
        // A string_view doesn't own its characters, so both byte arrays are named and outlive the
        // views made from them.
        const QByteArray faceBytes = face.toUtf8();
        const QByteArray utf8 = text.toUtf8();
        const Font font{std::string_view(faceBytes.constData(), static_cast<std::size_t>(faceBytes.size())),
                        height, width, bold};

        // Into the image formats a window's store may have, in two colours: its glyphs' pixels are
        // kept apart for each.
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32}) {
            for (const Color colour : {colors::Red, colors::Blue}) {
                QImage want(200, 30, format);
                want.fill(Qt::white);
                {
                    QPainter painter(&want);
                    const QFont qfont = QtFontFor(font);
                    const QFontMetrics metrics(qfont);
                    painter.setFont(qfont);
                    painter.setPen(QColor(colour.r, colour.g, colour.b));
                    // drawText takes the baseline and TextOut the top of the text, so the ascent
                    // is added to the same y = 5. Both images start white, so the opaque cell that
                    // TextOut paints makes no difference to the comparison.
                    painter.drawText(QPoint(7, 5 + metrics.ascent()), text);
                }
                // Each pass has a new image, painter and canvas. The second one thus checks a
                // layout reused by another canvas, not just within the same one.
                for (int drawing = 0; drawing < 2; ++drawing) {
                    QImage got(200, 30, format);
                    got.fill(Qt::white);
                    QPainter painter(&got);
                    QtCanvas canvas(painter, got.width(), got.height());
                    canvas.SelectFont(font);
                    canvas.SetTextColor(colour);
                    canvas.TextOut(7, 5,
                                   std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
                    // The painter is still in scope here, so it is ended by hand before the image
                    // is compared.
                    painter.end();
                    QCOMPARE(got, want);
                }
            }
        }
    }

    void selectionsReturnWhatWasSelectedBefore() {
        Surface s;
        s.Draw([](Canvas& c) {
            QCOMPARE(c.Width(), 40);
            QCOMPARE(c.Height(), 30);
            // A new canvas starts with a black pen of width 1. The expected Pen needs its extra
            // parentheses because the macro would otherwise split its arguments at the comma
            // inside the braces.
            QCOMPARE(c.SelectPen(Pen{colors::Green, 2}), (Pen{colors::Black, 1}));
            QCOMPARE(c.SelectPen(Pen{}), (Pen{colors::Green, 2}));
            const Font arial{"Arial Cyr", 14, 6, false};
            QCOMPARE(c.SelectFont(arial), Font{});
            QCOMPARE(c.SelectFont(Font{}), arial);
            QCOMPARE(c.SetTextColor(colors::Blue), colors::Black);
            QCOMPARE(c.SetTextColor(colors::Black), colors::Blue);
        });
    }

    void fontsMapToTheInstalledFaces_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        // An empty face and a height of 0 ask for the defaults. These rows need DejaVu Sans and
        // Liberation Sans on the machine that runs the test.
        QTest::newRow("system font") << "" << 0 << "DejaVu Sans" << 13;
        QTest::newRow("Arial Cyr") << "Arial Cyr" << 14 << "Liberation Sans" << 14;
        QTest::newRow("MS Shell Dlg") << "MS Shell Dlg" << 11 << "DejaVu Sans" << 11;
    }
    void fontsMapToTheInstalledFaces() {
        QFETCH(QString, face);
        QFETCH(int, height);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        const QByteArray utf8 = face.toUtf8();
        const QFont f = QtFontFor(Font{std::string_view(utf8.constData(), utf8.size()), height, 0, false});
        // value(0) yields an empty string when the list is empty, so the comparison fails instead
        // of reading out of range.
        QCOMPARE(f.families().value(0), family);
        QCOMPARE(f.pixelSize(), pixels);
        // QFont only repeats what was asked for, while QFontInfo tells which face was matched.
        QCOMPARE(QFontInfo(f).family(), family);  // the face is installed and taken
    }
};

// The macro supplies the application object that fonts need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(QtCanvasTest)
#include "QtCanvasTest.moc"
