// The resource sounds through libvlc: the alarm's generated tone and the
// desktop capture's shutter play and are not silence (libvlc's file output
// writes what would be heard).

#include "instruments/AlarmPlayer.h"
#include "instruments/ResourceSound.h"
#include "shapes/media/VlcInstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

class TestAlarmPlayer : public QObject
{
    Q_OBJECT

private slots:
    void alarmIsAudible();
    void shutterIsAudible();
    void withoutLibvlcNothingFails();
};

void TestAlarmPlayer::alarmIsAudible()
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("heard.wav"));
    VlcInstance instance(VlcInstance::defaultArguments()
                         << QStringLiteral("--aout=afile") << QStringLiteral("--audiofile-file=") + out);
    QVERIFY2(instance.isValid(), "libvlc could not be set up");
    vlcInstance = &instance;
    {
        AlarmPlayer player;
        player.play();
        // The tone lasts 0.9 s; the file output writes as it plays.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 44 + 22050, 10000);
    }
    vlcInstance = nullptr;
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Past the header, some samples are far from zero (whatever the format,
    // a silent file is all zero bytes).
    int loud = 0;
    for (int i = 64; i < bytes.size(); ++i) {
        if (bytes.at(i) != 0)
            ++loud;
    }
    QVERIFY2(loud > bytes.size() / 4, qPrintable(QString::number(loud)));
}

void TestAlarmPlayer::shutterIsAudible()
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("heard.wav"));
    VlcInstance instance(VlcInstance::defaultArguments()
                         << QStringLiteral("--aout=afile") << QStringLiteral("--audiofile-file=") + out);
    QVERIFY2(instance.isValid(), "libvlc could not be set up");
    vlcInstance = &instance;
    QFile resource(QStringLiteral(":/wav/cameraShutter.wav"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    // A short click: under half a second of 16-bit mono.
    QVERIFY(resource.size() > 44 + 2000 && resource.size() < 44 + 22050);
    {
        ResourceSound shutter(QStringLiteral(":/wav/cameraShutter.wav"), QStringLiteral("shutter"));
        shutter.play();
        // 0.19 s of sound; the file output writes as it plays.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 44 + 8000, 10000);
    }
    vlcInstance = nullptr;
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    int loud = 0;
    for (int i = 64; i < bytes.size(); ++i) {
        if (bytes.at(i) != 0)
            ++loud;
    }
    QVERIFY2(loud > bytes.size() / 4, qPrintable(QString::number(loud)));
}

void TestAlarmPlayer::withoutLibvlcNothingFails()
{
    // Nothing is heard and nothing is loaded: the sound is not even copied
    // out of the resources into the temporary folder.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray systemTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    QCOMPARE(QDir::tempPath(), temp.path());
    vlcInstance = nullptr;
    {
        AlarmPlayer player;
        player.play();
        player.play();
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
    if (systemTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", systemTemp);
}

QTEST_MAIN(TestAlarmPlayer)
#include "TestAlarmPlayer.moc"
