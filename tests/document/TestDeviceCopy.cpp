/*
 * Checks that copyDevice and copyFileToDevice either copy all bytes or report failure.
 * BrokenSource and FullTarget play devices that stop part way, one when reading and one when
 * writing, and both open themselves on construction. The data comes from pattern(), and the _data
 * slots supply the rows that the slot of the same name runs through.
 */
#include "document/DeviceCopy.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A source that hands out `limit` bytes of its data and then fails.
class BrokenSource : public QIODevice
{
public:
    BrokenSource(QByteArray data, qint64 limit, bool failWithError)
        : m_data(std::move(data)), m_limit(limit), m_error(failWithError)
    {
        // Unbuffered, so the reads of the copy reach readData instead of being served from bytes
        // that QIODevice read ahead.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // Goes by the whole data and not by the limit, so a source stuck at byte 5000 of 10000 still
    // claims to have more.
    bool atEnd() const override { return m_pos >= m_data.size() && QIODevice::atEnd(); }
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // From the limit on, it gives either an error or a plain 0. With a limit of 5000 and
        // requests of 4096 it hands out 4096, then 904, and then fails.
        if (m_pos >= m_limit)
            return m_error ? -1 : 0;
        const qint64 n = qMin(maxSize, m_limit - m_pos);
        memcpy(data, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_limit;
    bool m_error;
    qint64 m_pos = 0;
};

// A target that takes at most `room` bytes, like a full disk.
class FullTarget : public QIODevice
{
public:
    explicit FullTarget(qint64 room) : m_room(room) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    QByteArray written;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // Takes what still fits and returns the shorter count: with room for 1000, a write of 4096
        // returns 1000 and the next one -1.
        const qint64 n = qMin(size, m_room - qint64(written.size()));
        if (n <= 0)
            return -1;
        written.append(data, int(n));
        return n;
    }

private:
    qint64 m_room;
};

QByteArray pattern(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    // The second term grows by one every 251 bytes. With i * 7 alone the bytes would repeat every
    // 256, and a chunk of 4096 written twice or in the wrong order would go unnoticed.
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 7 + i / 251);
    return data;
}

} // namespace

/// Byte copies into and out of lesson packages: whole, or reported as failed.
class TestDeviceCopy : public QObject
{
    Q_OBJECT

private slots:
    void copiesEverything_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty source writes nothing") << 0;
        QTest::newRow("less than a chunk") << 100;
        QTest::newRow("exactly one chunk") << 4096;
        QTest::newRow("several chunks and a rest") << 3 * 4096 + 17;
    }

    void copiesEverything()
    {
        QFETCH(int, size);
        QByteArray data = pattern(size);
        QBuffer source(&data);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray out;
        QBuffer target(&out);
        QVERIFY(target.open(QIODevice::WriteOnly));
        QVERIFY(copyDevice(&source, &target));
        QCOMPARE(out, data);
    }

    void shortReadOrWriteFails_data()
    {
        QTest::addColumn<qint64>("readable");
        QTest::addColumn<bool>("readError");
        QTest::addColumn<qint64>("room");

        QTest::newRow("read error halfway") << qint64(5000) << true << qint64(1 << 20);
        QTest::newRow("source ends early without error") << qint64(5000) << false << qint64(1 << 20);
        QTest::newRow("target full in the first chunk") << qint64(10000) << false << qint64(1000);
        // Room for two chunks and one byte, so a write is cut short after earlier ones went
        // through whole.
        QTest::newRow("target full in a later chunk") << qint64(10000) << false << qint64(8192 + 1);
    }

    void shortReadOrWriteFails()
    {
        QFETCH(qint64, readable);
        QFETCH(bool, readError);
        QFETCH(qint64, room);
        BrokenSource source(pattern(10000), readable, readError);
        FullTarget target(room);
        QVERIFY(!copyDevice(&source, &target));
        QVERIFY(target.written.size() <= room);
    }

    void nullDevicesFail()
    {
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::ReadWrite));
        QVERIFY(!copyDevice(nullptr, &buffer));
        QVERIFY(!copyDevice(&buffer, nullptr));
    }

    void copyFileToDevice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("copied");
        QTest::newRow("regular file") << "font.ttf" << true;
        QTest::newRow("missing file") << "missing.ttf" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("empty path") << "" << false;
    }

    void copyFileToDevice()
    {
        QFETCH(QString, name);
        QFETCH(bool, copied);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray data = pattern(9000);
        QFile file(dir.filePath(QStringLiteral("font.ttf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), qint64(data.size()));
        file.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

        QByteArray out;
        QBuffer target(&out);
        QVERIFY(target.open(QIODevice::WriteOnly));
        // Joining an empty name to the folder would give the folder's own path, which is another
        // row's case, so the empty path is passed on by itself.
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        // The leading :: picks the function under test, since this slot has the same name.
        QCOMPARE(::copyFileToDevice(path, &target), copied);
        QCOMPARE(out, copied ? data : QByteArray());
    }

    void copyFileToFullTargetFails()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("big.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pattern(20000));
        // Closed first, so that all 20000 bytes are in the file; the copy then runs out of room at
        // 12000.
        file.close();
        FullTarget target(12000);
        QVERIFY(!::copyFileToDevice(file.fileName(), &target));
    }
};

QTEST_MAIN(TestDeviceCopy)
#include "TestDeviceCopy.moc"
