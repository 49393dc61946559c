// The eight tray pictures look as described, and the tray icon carries its tip, menu and clicks.
#include <QMenu>
#include <QtTest>

#include "app/Commands.h"
#include "ui/CSystemTray.h"
#include "ui/CommandMenu.h"
#include "ui/TrayPictures.h"

using namespace kestal;

namespace {

// The limits admit shades of green: (0, 128, 0) and (0, 255, 0) both pass, while magenta fails on
// all three channels.
bool IsGreen(QRgb p) {
    return qGreen(p) > 120 && qRed(p) < 60 && qBlue(p) < 60;
}
// qRgb() sets alpha to 255, so a see-through magenta pixel does not match.
bool IsMagenta(QRgb p) {
    return p == qRgb(255, 0, 255);
}
// Alpha is checked too, so a transparent pixel with red in its colour channels does not count as
// red.
bool IsRed(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60 && qAlpha(p) == 255;
}

// Corner sample points, 0 top left and then clockwise, inside the dot of that corner.
const QPoint CornerDot[4] = {{8, 8}, {23, 8}, {23, 23}, {8, 23}};

// The comparison adds 1 or 0 for each pixel. It includes alpha, so transparent black is not
// counted when opaque black is asked for.
int CountPixels(const QImage& image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == rgb;
    return n;
}

}  // namespace

class TrayTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void everyPictureIs32By32AndTheyAllDiffer() {
        const int ids[] = {TrayAdapting,   TrayEventOpen,  TrayDetecting0,         TrayDetecting1,
                           TrayDetecting2, TrayDetecting3, TrayAdaptationFinished, TrayNoModule};
        // Compares every picture with each of the others, so two ids that share one picture fail
        // with both numbers in the message.
        for (int a : ids) {
            const QImage image = TrayPicture(a);
            QCOMPARE(image.size(), QSize(32, 32));
            for (int b : ids)
                if (a != b) QVERIFY2(image != TrayPicture(b), qPrintable(QString("%1 vs %2").arg(a).arg(b)));
        }
        // 199 lies between the detecting ids 198 and 200 but has no picture; such an id gives a
        // null image, not a substitute.
        QVERIFY(TrayPicture(199).isNull());
        QVERIFY(TrayPicture(0).isNull());
    }

    // Qt pairs this with the test of the same name without _data and runs that once per row. The
    // rows go clockwise, as CornerDot does.
    void detectingPicturesMoveTheGreenDotAroundTheMagentaSquare_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("corner");
        QTest::newRow("197 top left") << int(TrayDetecting0) << 0;
        QTest::newRow("198 top right") << int(TrayDetecting1) << 1;
        QTest::newRow("200 bottom right") << int(TrayDetecting2) << 2;
        QTest::newRow("201 bottom left") << int(TrayDetecting3) << 3;
    }
    void detectingPicturesMoveTheGreenDotAroundTheMagentaSquare() {
        QFETCH(int, icon);
        QFETCH(int, corner);
        const QImage image = TrayPicture(icon);
        // Just one corner may be green. In the row for 200 the corner is 2, so (23, 23) must be
        // green and the other three points magenta.
        for (int c = 0; c < 4; ++c) {
            const QRgb p = image.pixel(CornerDot[c]);
            if (c == corner)
                QVERIFY2(IsGreen(p), qPrintable(QString("corner %1").arg(c)));
            else
                QVERIFY2(IsMagenta(p), qPrintable(QString("corner %1").arg(c)));
        }
        QVERIFY(IsMagenta(image.pixel(16, 16)));
    }

    void theOtherPicturesShowTheirStates() {
        const QImage disc = TrayPicture(TrayEventOpen);
        QVERIFY(IsRed(disc.pixel(16, 16)));
        QCOMPARE(qAlpha(disc.pixel(0, 0)), 0);  // a disc, not a square

        const QImage cross = TrayPicture(TrayNoModule);
        // The top middle lies between the arms and shows the grey ground. (8, 8) and (23, 8) lie
        // on different diagonals, so together with the centre they prove both strokes of the
        // cross.
        QCOMPARE(cross.pixel(16, 0), qRgb(192, 192, 192));
        QVERIFY(IsRed(cross.pixel(16, 16)));
        QVERIFY(IsRed(cross.pixel(8, 8)));
        QVERIFY(IsRed(cross.pixel(23, 8)));

        const QImage glyph = TrayPicture(TrayAdapting);
        QCOMPARE(glyph.pixel(1, 1), qRgb(255, 255, 255));
        // Asks only that something is drawn, without fixing its shape: a blank picture would count
        // 0 of its 1024 pixels.
        QVERIFY(CountPixels(glyph, qRgb(0, 0, 0)) > 40);

        const QImage letter = TrayPicture(TrayAdaptationFinished);
        QCOMPARE(letter.pixel(1, 1), qRgb(255, 255, 255));
        QVERIFY(CountPixels(letter, qRgb(0, 0, 0)) > 40);
    }

    void trayIconHasItsTipDefaultItemAndPicture() {
        // Declared before the tray, so it is destroyed after it and the tray never outlives its
        // menu.
        QMenu menu;
        int ran = 0;
        FillCommandMenu(menu, TrayMenuItems,
                        {[](int) { return true; }, [](int) { return false; }, [&](int) { ++ran; }});
        int broughtForward = 0;
        CSystemTray tray(menu, [&] { ++broughtForward; });
        QCOMPARE(tray.Icon().toolTip(), QString("RM 417"));
        QCOMPARE(menu.defaultAction(), menu.actions().first());
        QCOMPARE(menu.defaultAction()->text(), QString("New module scan"));
        QVERIFY(menu.defaultAction()->font().bold());

        // Offscreen there is no notification area: the console goes on without the icon.
        QCOMPARE(tray.AddTrayIcon(TrayAdapting), QSystemTrayIcon::isSystemTrayAvailable());
        // The id is kept even where no icon could be shown, so this check and the next hold with
        // and without a notification area.
        QCOMPARE(tray.CurrentIcon(), int(TrayAdapting));
        tray.SetTrayIcon(TrayDetecting2);
        QCOMPARE(tray.CurrentIcon(), int(TrayDetecting2));
        // QImage compares formats as well as pixels, so the pixmap's image is brought to ARGB32
        // before it is compared with the picture.
        QCOMPARE(tray.Icon().icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
                 TrayPicture(TrayDetecting2));
        tray.RemoveTrayIcon();
        // Holds whether or not the icon was ever shown, since AddTrayIcon may have failed above.
        QVERIFY(!tray.IsShown());
        tray.RemoveTrayIcon();  // twice is harmless
    }

    // The reasons are stored as int and cast back to Qt's enum in the test.
    void leftAndRightClicksOpenTheMenuOtherClicksDoNot_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("opens");
        QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("right click") << int(QSystemTrayIcon::Context) << true;
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << false;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
    }
    void leftAndRightClicksOpenTheMenuOtherClicksDoNot() {
        QFETCH(int, reason);
        QFETCH(bool, opens);
        QMenu menu;
        FillCommandMenu(menu, TrayMenuItems,
                        {[](int) { return true; }, [](int) { return false; }, [](int) {}});
        int broughtForward = 0;
        CSystemTray tray(menu, [&] { ++broughtForward; });
        tray.HandleActivation(QSystemTrayIcon::ActivationReason(reason));
        // Looked at as soon as HandleActivation returns, so the menu must open without waiting for
        // a choice; a menu run modally would block the test here.
        QCOMPARE(menu.isVisible(), opens);
        // A click that opens the menu also brings the console forward, just once; the other clicks
        // do neither.
        QCOMPARE(broughtForward, opens ? 1 : 0);
        // Closes the popup before the menu and the tray are destroyed at the end of the row.
        menu.hide();
    }
};

QTEST_MAIN(TrayTest)
#include "TrayTest.moc"
