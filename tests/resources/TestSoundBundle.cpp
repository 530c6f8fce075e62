// The sound bundle: each of its sounds is there, a PCM WAV whose header and
// data agree (16-bit mono at 22050 Hz, read within the file's bounds), as long
// as its use wants and as loud as it should be; the click is short and soft.

#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

namespace {

/// What a WAV file holds; `error` says why it could not be read.
struct Wave
{
    QString error;
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    QVector<qint16> samples;
};

Wave readWave(const QByteArray &bytes)
{
    Wave wave;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        wave.error = QStringLiteral("no RIFF WAVE header");
        return wave;
    }
    if (qFromLittleEndian<quint32>(bytes.constData() + 4) != quint32(bytes.size() - 8)) {
        wave.error = QStringLiteral("the RIFF size is not the file's");
        return wave;
    }
    bool haveFormat = false;
    for (qint64 at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(int(at), 4);
        const qint64 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qint64 body = at + 8;
        if (body + size > bytes.size()) {
            wave.error = QStringLiteral("chunk \"%1\" runs past the end").arg(QString::fromLatin1(id));
            return wave;
        }
        const char *data = bytes.constData() + body;
        if (id == "fmt " && size >= 16) {
            wave.format = qFromLittleEndian<quint16>(data);
            wave.channels = qFromLittleEndian<quint16>(data + 2);
            wave.rate = int(qFromLittleEndian<quint32>(data + 4));
            wave.bits = qFromLittleEndian<quint16>(data + 14);
            const quint32 byteRate = qFromLittleEndian<quint32>(data + 8);
            const quint16 blockAlign = qFromLittleEndian<quint16>(data + 12);
            if (blockAlign != wave.channels * wave.bits / 8 || byteRate != quint32(wave.rate) * blockAlign) {
                wave.error = QStringLiteral("inconsistent format chunk");
                return wave;
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat || wave.bits != 16 || size % 2) {
                wave.error = QStringLiteral("data before the format, or not 16-bit");
                return wave;
            }
            for (qint64 i = 0; i < size; i += 2)
                wave.samples.append(qFromLittleEndian<qint16>(data + i));
        }
        at = body + size + (size & 1);
    }
    if (wave.samples.isEmpty())
        wave.error = QStringLiteral("no samples");
    return wave;
}

} // namespace

class TestSoundBundle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The bundle lives in the core library, which registers it as it
        // loads; naming it here also makes the test load the library, which
        // it otherwise never calls.
        Q_INIT_RESOURCE(sounds);
    }

    void soundIsAWellFormedWave_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<double>("shortest"); // seconds
        QTest::addColumn<double>("longest");
        QTest::addColumn<double>("quietest"); // peak, share of full scale
        QTest::addColumn<double>("loudest");
        QTest::newRow("alarm") << ":/wav/alarm.wav" << 0.5 << 2.0 << 0.4 << 0.9;
        QTest::newRow("shutter") << ":/wav/cameraShutter.wav" << 0.1 << 0.5 << 0.4 << 0.9;
        // A tap's tick: heard, never startling.
        QTest::newRow("click") << ":/wav/click.wav" << 0.01 << 0.06 << 0.15 << 0.5;
    }
    void soundIsAWellFormedWave()
    {
        QFETCH(QString, resource);
        QFETCH(double, shortest);
        QFETCH(double, longest);
        QFETCH(double, quietest);
        QFETCH(double, loudest);
        QFile file(resource);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(resource + QStringLiteral(" is not in the bundle")));
        const Wave wave = readWave(file.readAll());
        QCOMPARE(wave.error, QString());
        QCOMPARE(wave.format, 1); // PCM
        QCOMPARE(wave.channels, 1);
        QCOMPARE(wave.rate, 22050);
        const double seconds = double(wave.samples.size()) / wave.rate;
        QVERIFY2(seconds >= shortest && seconds <= longest, qPrintable(QString::number(seconds)));
        int peak = 0;
        for (qint16 sample : wave.samples)
            peak = std::max(peak, std::abs(int(sample)));
        const double level = peak / 32767.0;
        QVERIFY2(level >= quietest && level <= loudest, qPrintable(QString::number(level)));
        // It starts and ends in silence: no pop at either end.
        QVERIFY(std::abs(int(wave.samples.first())) < 1000);
        QVERIFY(std::abs(int(wave.samples.last())) < 1000);
    }
};

QTEST_MAIN(TestSoundBundle)
#include "TestSoundBundle.moc"
