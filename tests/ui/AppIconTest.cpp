// The console's own icon is carried inside the program at every size the theme installs, so no
// window falls back to the toolkit's logo.
#include <QtTest>

#include "ui/AppIcon.h"

class AppIconTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void everySizeIsThereAndShowsTheTraysMotif() {
        const QIcon icon = kestal::AppIcon();
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            // Magenta square left of the trace's first peak; the green dot top right.
            const QRgb square = image.pixel(size * 56 / 256, size * 104 / 256);
            QVERIFY2(qRed(square) > 200 && qGreen(square) < 80 && qBlue(square) > 200,
                     qPrintable(QString::number(size)));
            const QRgb dot = image.pixel(size * 200 / 256, size * 60 / 256);
            QVERIFY2(qGreen(dot) > 120 && qRed(dot) < 60 && qBlue(dot) < 60,
                     qPrintable(QString::number(size)));
        }
    }
};

QTEST_MAIN(AppIconTest)
#include "AppIconTest.moc"
