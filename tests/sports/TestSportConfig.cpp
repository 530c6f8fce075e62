/*
 * Checks how a sport's config.txt becomes a record of two pictures and two lists of start
 * positions, and that the eleven built-in sports load with the expected values. The parsing tests
 * write small files into a temporary folder and construct a SportConfig from it directly. The
 * others go through the static access by sport index, which keeps records and pictures for the
 * life of the process. They also cover an index outside the table, which is answered with Soccer.
 */
#include "sports/SportBall.h"
#include "sports/SportConfig.h"
#include "sports/SportsField.h"

#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString writeConfig(QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    // QFile does not create folders, so the subfolder has to exist before the file is opened.
    QDir(dir.path()).mkpath(name);
    // The slash at the end is part of the folder name, the same form sportFolder() gives. If the
    // file cannot be written the folder is still returned, and readsBlocks() fails on the picture
    // paths.
    const QString folder = dir.filePath(name) + QLatin1Char('/');
    QFile file(folder + QStringLiteral("config.txt"));
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return folder;
}

using Points = QList<QPointF>;

} // namespace

class TestSportConfig : public QObject
{
    Q_OBJECT

private slots:
    // The rows spell out the format: two lines with picture names, a third line that is skipped,
    // then guest positions up to a blank line and home positions after it.
    void readsBlocks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Points>("guest");
        QTest::addColumn<Points>("home");
        // Windows line ends: the carriage return must neither stick to a name or number nor stop a
        // blank line from counting as blank.
        QTest::newRow("tennis, CR LF")
            << QByteArray("f.png\r\nb.png\r\n\r\n-0.25, -0.60\r\n0.25, -0.60\r\n\r\n-0.25, 0.60\r\n0.25, 0.60\r\n")
            << Points{{-0.25, -0.6}, {0.25, -0.6}} << Points{{-0.25, 0.6}, {0.25, 0.6}};
        // The point 0.1, 0.1 is on the third line and must not turn up in either list.
        QTest::newRow("third line is skipped even with a position")
            << QByteArray("f.png\nb.png\n0.1, 0.1\n0.2, 0.2\n\n0.3, 0.3\n") << Points{{0.2, 0.2}} << Points{{0.3, 0.3}};
        QTest::newRow("blank line inside the first block")
            << QByteArray("f\nb\n\n1,1\n\n2,2\n3,3\n") << Points{{1, 1}} << Points{{2, 2}, {3, 3}};
        // Only the first blank line after the guests changes the list. Further ones are passed
        // over, so 3,3 joins 2,2 in the home list.
        QTest::newRow("two blank lines, then a third group")
            << QByteArray("f\nb\n\n1,1\n\n\n2,2\n\n3,3\n") << Points{{1, 1}} << Points{{2, 2}, {3, 3}};
        // Six lines give five points: spaces and a third number do no harm, and of "0.5" and "0.5,
        // x" one gives (0.5, 0) while the other is dropped.
        QTest::newRow("number forms")
            << QByteArray("f\nb\n\n0.5,0.25\n  0.5 ,  0.25  \n0.5, 0.25, 9\n0.5\n0.5, x\n-0, -0.0\n")
            << Points{{0.5, 0.25}, {0.5, 0.25}, {0.5, 0.25}, {0.5, 0}, {0, 0}} << Points{};
        QTest::newRow("only two lines") << QByteArray("f\nb\n") << Points{} << Points{};
    }
    void readsBlocks()
    {
        QFETCH(QByteArray, text);
        QFETCH(Points, guest);
        QFETCH(Points, home);
        QTemporaryDir dir;
        const QString folder = writeConfig(dir, QStringLiteral("s"), text);
        const SportConfig config(folder);
        QCOMPARE(config.guestPositions, guest);
        QCOMPARE(config.homePositions, home);
        // The file holds bare names; the record must hold them with the folder in front.
        QVERIFY(config.fieldImage.startsWith(folder));
        QVERIFY(config.ballImage.startsWith(folder));
        // Minus zero reads as plain zero.
        for (const QPointF &p : config.guestPositions) {
            // Minus zero compares equal to zero, so the list comparison above cannot tell them
            // apart and the sign bit is checked. Real negative values pass through the second half
            // of the condition.
            QVERIFY(!std::signbit(p.x()) || p.x() != 0);
            QVERIFY(!std::signbit(p.y()) || p.y() != 0);
        }
    }

    void missingFileGivesAnEmptyRecord()
    {
        QTemporaryDir dir;
        // This folder is not created, so there is no config.txt to read.
        const SportConfig config(dir.path() + QStringLiteral("/none/"));
        QVERIFY(config.fieldImage.isEmpty() && config.ballImage.isEmpty());
        QVERIFY(config.guestPositions.isEmpty() && config.homePositions.isEmpty());
    }

    void shippedSports_data()
    {
        QTest::addColumn<int>("sport");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("guests");
        QTest::addColumn<int>("homes");
        // The place in the table is the sport's index, so the rows must stay in this order and
        // number at least kSportCount. Baseball is the one sport with unequal sides, 8 guests
        // against 9.
        const struct {
            const char *name;
            int guests;
            int homes;
        } table[] = {{"American Football", 11, 11}, {"Baseball", 8, 9}, {"Basketball", 5, 5},
                     {"Field Hockey", 11, 11},     {"Futsal", 5, 5},    {"Handball", 7, 7},
                     {"Ice Hockey", 6, 6},         {"Rugby", 15, 15},   {"Soccer", 11, 11},
                     {"Tennis", 2, 2},             {"Volleyball", 6, 6}};
        for (int i = 0; i < SportConfig::kSportCount; ++i)
            QTest::newRow(table[i].name) << i << QString::fromLatin1(table[i].name) << table[i].guests << table[i].homes;
    }
    void shippedSports()
    {
        QFETCH(int, sport);
        QFETCH(QString, name);
        QFETCH(int, guests);
        QFETCH(int, homes);
        QCOMPARE(sportName(sport), name);
        QVERIFY(sportFolder(sport).startsWith(QStringLiteral(":/sports/")));
        QVERIFY(sportFolder(sport).endsWith(QLatin1Char('/')));
        const auto config = SportConfig::forSport(sport);
        QCOMPARE(config->sport, sport);
        QCOMPARE(config->guestPositions.size(), guests);
        QCOMPARE(config->homePositions.size(), homes);
        // Positions are fractions of the field on either side of its middle, so a value beyond 1
        // would put a player outside the picture.
        for (const QPointF &p : config->guestPositions + config->homePositions) {
            QVERIFY(qAbs(p.x()) <= 1 && qAbs(p.y()) <= 1);
        }
        const QPixmap field = SportConfig::fieldPixmap(sport);
        QVERIFY(!field.isNull());
        // The pictures stand upright, matching teams placed at the top and bottom.
        QVERIFY(field.height() > field.width());
        QVERIFY(!SportConfig::ballPixmap(sport).isNull());
    }

    void shippedValues()
    {
        const auto soccer = SportConfig::forSport(8);
        // First entries stay first, so the order in the file sets the order of the players. Guests
        // have negative y, the upper half.
        QCOMPARE(soccer->guestPositions.first(), QPointF(0, -0.87));
        QCOMPARE(soccer->homePositions.first(), QPointF(0, 0.87));
        QCOMPARE(soccer->fieldImage, QStringLiteral(":/sports/soccer/soccer_field.png"));
        QCOMPARE(SportConfig::forSport(4)->ballImage, QStringLiteral(":/sports/futsal/ball.png"));
        const auto baseball = SportConfig::forSport(1);
        QCOMPARE(baseball->guestPositions.first(), QPointF(-0.937, 0.591));
        QCOMPARE(baseball->guestPositions.last(), QPointF(-0.937, -0.039));
    }

    void cachedOncePerSport()
    {
        const auto first = SportConfig::forSport(9);
        // Compares addresses: the second call must return the same record, not an equal one read
        // again.
        QCOMPARE(SportConfig::forSport(9).get(), first.get());
        QVERIFY(SportConfig::forSport(2).get() != first.get());
        // The pictures are decoded once and shared by every field and ball,
        // also once Qt's own picture cache has let them go.
        const qint64 field = SportConfig::fieldPixmap(9).cacheKey();
        const qint64 ball = SportConfig::ballPixmap(9).cacheKey();
        // Empties Qt's global picture cache, so equal keys afterwards must come from pictures held
        // elsewhere.
        QPixmapCache::clear();
        QCOMPARE(SportConfig::fieldPixmap(9).cacheKey(), field);
        QCOMPARE(SportConfig::ballPixmap(9).cacheKey(), ball);
        QCOMPARE(SportsField(9).picture().cacheKey(), field);
        QCOMPARE(SportBall(9).picture().cacheKey(), ball);
    }

    void outsideIndexFallsBackToSoccer()
    {
        // Too large and negative indexes are both covered, and name, folder, positions and picture
        // have to agree on the fallback.
        QCOMPARE(sportName(42), QStringLiteral("Soccer"));
        QCOMPARE(sportFolder(-1), QStringLiteral(":/sports/soccer/"));
        QCOMPARE(SportConfig::forSport(42)->guestPositions.size(), 11);
        QVERIFY(!SportConfig::fieldPixmap(42).isNull());
    }
};

// Pixmaps need a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestSportConfig)
#include "TestSportConfig.moc"
