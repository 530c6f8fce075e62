#include "app/AtomicFile.h"

#include <QTemporaryDir>
#include <QtTest>

class TestAtomicFile : public QObject
{
    Q_OBJECT

private:
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void commitReplacesWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sub/a.config");
        QVERIFY(writeFileAtomically(path, "first"));
        QCOMPARE(read(path), QByteArray("first"));
        QVERIFY(writeFileAtomically(path, "second, longer"));
        QCOMPARE(read(path), QByteArray("second, longer"));
    }

    void unfinishedWriteKeepsOldFile_data()
    {
        QTest::addColumn<bool>("cancelExplicitly");
        QTest::newRow("cancel") << true;
        QTest::newRow("destroyed without commit") << false;
    }

    void unfinishedWriteKeepsOldFile()
    {
        QFETCH(bool, cancelExplicitly);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.config");
        QVERIFY(writeFileAtomically(path, "good"));
        {
            AtomicFile f(path);
            QVERIFY(f.open());
            QVERIFY(f.write(QByteArray(4096, 'x')));
            if (cancelExplicitly) {
                f.cancel();
                QVERIFY(!f.commit());
            }
        }
        QCOMPARE(read(path), QByteArray("good"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.config"});
    }

    void impossibleTargetFailsWithReason()
    {
        QTemporaryDir dir;
        QVERIFY(writeFileAtomically(dir.filePath("plain"), "x"));
        QString error;
        QVERIFY(!writeFileAtomically(dir.filePath("plain/inside.config"), "y", &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "TestAtomicFile.moc"
