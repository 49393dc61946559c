/*
 * Paints a fresh image on each call and keeps none. The switch picks one helper for the icon id,
 * and the helpers share a single painter on a canvas cleared to transparent. All but the
 * open-event disc cover that canvas with a background of their own.
 */
#include "ui/TrayPictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "app/Commands.h"

namespace kestal {

namespace {

constexpr int S = TrayPictureSize;
const QColor Magenta(255, 0, 255);
const QColor DotGreen(0, 160, 0);

// Adapting: a black line glyph (a trace rising over a baseline) on white.
void DrawAdapting(QPainter& p) {
    p.fillRect(0, 0, S, S, Qt::white);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(3, 27, 29, 27);
    const QPoint trace[] = {{3, 22}, {8, 22}, {11, 10}, {14, 24}, {17, 6}, {20, 22}, {24, 16}, {29, 22}};
    p.drawPolyline(trace, std::size(trace));
}

void DrawEventOpen(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawEllipse(QRectF(2, 2, S - 4, S - 4));
}

// Detecting: a magenta square with a green dot in one corner (0 top left, then clockwise).
void DrawDetecting(QPainter& p, int corner) {
    p.fillRect(0, 0, S, S, Magenta);
    constexpr int dot = 10, margin = 3;
    // Corners 1 and 2 are the right-hand ones, 2 and 3 the bottom ones. The far position is 32 - 3
    // - 10 = 19, so corner 1 puts the dot at (19, 3) and corner 3 at (3, 19).
    const int x = (corner == 1 || corner == 2) ? S - margin - dot : margin;
    const int y = (corner == 2 || corner == 3) ? S - margin - dot : margin;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(DotGreen);
    p.drawEllipse(QRect(x, y, dot, dot));
}

void DrawAdaptationFinished(QPainter& p) {
    p.fillRect(0, 0, S, S, Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Sized in pixels, not points, so that the letter fills the 32-pixel square whatever the
    // screen's resolution.
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, S, S), Qt::AlignCenter, QStringLiteral("R"));
}

void DrawNoModule(QPainter& p) {
    p.fillRect(0, 0, S, S, QColor(192, 192, 192));
    p.setPen(QPen(Qt::red, 5, Qt::SolidLine, Qt::SquareCap));
    // The ends at 6 and 25 lie equally far from both edges, which leaves room for the thick pen
    // and its square caps.
    p.drawLine(6, 6, S - 7, S - 7);
    p.drawLine(S - 7, 6, 6, S - 7);
}

}  // namespace

QImage TrayPicture(int icon) {
    QImage image(S, S, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; without this the area around the disc would show
    // garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    switch (icon) {
        case TrayAdapting:
            DrawAdapting(p);
            break;
        case TrayEventOpen:
            DrawEventOpen(p);
            break;
        case TrayDetecting0:
            DrawDetecting(p, 0);
            break;
        case TrayDetecting1:
            DrawDetecting(p, 1);
            break;
        case TrayDetecting2:
            DrawDetecting(p, 2);
            break;
        case TrayDetecting3:
            DrawDetecting(p, 3);
            break;
        case TrayAdaptationFinished:
            DrawAdaptationFinished(p);
            break;
        case TrayNoModule:
            DrawNoModule(p);
            break;
        default:
            // The painter lets go of the image before the null one is returned in its place.
            p.end();
            return QImage();
    }
    return image;
}

}  // namespace kestal
