// The alarm goes through the desktop sound theme and falls back to the plain beep.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/AlarmSound.h"

using namespace kestal;

class AlarmSoundTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void aSoundTheThemeCannotPlayFallsBackToTheBeep() {
        int beeps = 0;
        AlarmSound sound("kestal-no-such-sound", [&] { ++beeps; });
        QVERIFY(!sound.Play());
        QVERIFY(!sound.Play());
        QCOMPARE(beeps, 2);
    }

    void theThemeSoundIsHeard() {
        // ALSA's default device, sent to a file in a home of our own: the sound lands there.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString wav = home.filePath("alarm.raw");
        QFile asoundrc(home.filePath(".asoundrc"));
        QVERIFY(asoundrc.open(QIODevice::WriteOnly));
        asoundrc.write(
            QStringLiteral("pcm.!default { type file slave.pcm \"null\" file \"%1\" format \"raw\" }\n")
                .arg(wav)
                .toUtf8());
        asoundrc.close();
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("CANBERRA_DRIVER", "alsa");

        int beeps = 0;
        {
            AlarmSound sound("dialog-information", [&] { ++beeps; });
            if (!sound.Play()) {
                qputenv("HOME", oldHome);
                QSKIP("no ALSA output here for the sound theme");
            }
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(wav).size() > 1000, 10000);
        }
        qputenv("HOME", oldHome);
        QCOMPARE(beeps, 0);
    }
};

QTEST_GUILESS_MAIN(AlarmSoundTest)
#include "AlarmSoundTest.moc"
