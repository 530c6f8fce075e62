// The undo history against the lesson's saved form, over random sequences of
// the canvas's operations from fixed seeds (UndoModel.h); a failing sequence
// prints its seed, its operations and the first difference.

#include "tests/canvas/UndoModel.h"

#include <QtTest>

class TestUndoModel : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data()
    {
        QTest::addColumn<quint32>("firstSeed");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("operations");
        QTest::addColumn<bool>("boards");
        // Short sequences find a broken step at once, longer ones what
        // steps do to each other.
        QTest::newRow("seeds 1-150, 8 operations") << quint32(1) << 150 << 8 << false;
        QTest::newRow("seeds 1001-1100, 16 operations") << quint32(1001) << 100 << 16 << false;
        QTest::newRow("seeds 5001-5050, 30 operations") << quint32(5001) << 50 << 30 << false;
        // Task boards and their cards among the operations, from a board.
        QTest::newRow("with boards, seeds 301-450, 12 operations") << quint32(301) << 150 << 12 << true;
        QTest::newRow("with boards, seeds 7001-7050, 30 operations") << quint32(7001) << 50 << 30 << true;
    }

    void sequences()
    {
        QFETCH(quint32, firstSeed);
        QFETCH(int, count);
        QFETCH(int, operations);
        QFETCH(bool, boards);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QStringList failures;
        for (quint32 seed = firstSeed; seed < firstSeed + quint32(count); ++seed) {
            const QString failure = UndoModel::check(seed, operations, folder.path(), boards);
            if (!failure.isEmpty())
                failures << failure;
        }
        if (!failures.isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 of %2 sequences broke a rule:\n%3")
                                 .arg(failures.size())
                                 .arg(count)
                                 .arg(failures.mid(0, 5).join(QLatin1Char('\n')))));
    }

    // Written sequences, each cut down from a random one that broke a rule:
    // a stroke joins the stroke or group drawn just before it after steps
    // that changed that one.
    void joins_data()
    {
        QTest::addColumn<QStringList>("operations");
        QTest::newRow("a stroke joins a stroke grouped and ungrouped since")
            << QStringList{"far stroke", "first stroke", "group", "ungroup", "stroke"};
        QTest::newRow("a stroke joins a group turned since") << QStringList{"first stroke", "stroke", "turn", "stroke"};
        QTest::newRow("a stroke joins a group moved since") << QStringList{"first stroke", "stroke", "move", "stroke"};
        QTest::newRow("a stroke joins a stroke turned since") << QStringList{"first stroke", "turn", "stroke"};
        QTest::newRow("a stroke joins a stroke restyled since") << QStringList{"first stroke", "style", "stroke"};
        QTest::newRow("strokes in a row join the first one's step")
            << QStringList{"first stroke", "stroke", "stroke", "far stroke", "first stroke", "stroke"};
    }

    void joins()
    {
        QFETCH(QStringList, operations);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString failure = UndoModel::checkScript(operations, folder.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_MAIN(TestUndoModel)
#include "TestUndoModel.moc"
