// Lessons saved by earlier builds (tests/document/fixtures) open in this one,
// and a save of what was opened keeps everything they held.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Instrument.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "mainwindow/MainWindow.h"
#include "tests/TestFolders.h"

#include <QtTest>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <cmath>
#include <memory>

namespace {

QString fixtureFolder()
{
    return QDir::cleanPath(TestFolders::source(QStringLiteral("../document/fixtures")));
}

/// The lesson description of the package at `path`.
QJsonObject drawingOf(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("drawing.json")))
        return {};
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

/// The CRCs of the package's media entries (everything but the description
/// and the thumbnail, whose bytes a save writes anew).
QMultiMap<quint32, quint64> mediaOf(const QString &path)
{
    QMultiMap<quint32, quint64> media;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return media;
    for (const QuaZipFileInfo64 &info : zip.getFileInfoList64()) {
        if (info.name == QLatin1String("drawing.json") || info.name == QLatin1String("thumbnail.png")
            || info.name.startsWith(QLatin1String("fonts/")))
            continue;
        media.insert(info.crc, info.uncompressedSize);
    }
    return media;
}

/// What `copy` lacks or holds otherwise of `original`, one line per
/// difference naming where it lies. Every key of `original` must be in
/// `copy` with an equal value (keys a newer build adds are allowed); numbers
/// may differ by a rounding.
void compare(const QJsonValue &original, const QJsonValue &copy, const QString &where, QStringList *differences)
{
    if (original.isObject() && copy.isObject()) {
        const QJsonObject a = original.toObject();
        const QJsonObject b = copy.toObject();
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key()))
                differences->append(QStringLiteral("%1.%2 is missing").arg(where, it.key()));
            else
                compare(it.value(), b.value(it.key()), where + QLatin1Char('.') + it.key(), differences);
        }
        return;
    }
    if (original.isArray() && copy.isArray()) {
        const QJsonArray a = original.toArray();
        const QJsonArray b = copy.toArray();
        if (a.size() != b.size()) {
            differences->append(QStringLiteral("%1 has %2 items, not %3").arg(where).arg(b.size()).arg(a.size()));
            return;
        }
        for (int i = 0; i < a.size(); ++i)
            compare(a.at(i), b.at(i), QStringLiteral("%1[%2]").arg(where).arg(i), differences);
        return;
    }
    if (original.isDouble() && copy.isDouble()) {
        const double x = original.toDouble();
        const double y = copy.toDouble();
        if (std::abs(x - y) > 1e-6 * std::max({1.0, std::abs(x), std::abs(y)}))
            differences->append(QStringLiteral("%1 is %2, not %3").arg(where).arg(y, 0, 'g', 17).arg(x, 0, 'g', 17));
        return;
    }
    if (original != copy) {
        differences->append(QStringLiteral("%1 is %2, not %3")
                                .arg(where, QString::fromUtf8(QJsonDocument(QJsonArray{copy}).toJson(QJsonDocument::Compact)),
                                     QString::fromUtf8(QJsonDocument(QJsonArray{original}).toJson(QJsonDocument::Compact))));
    }
}

/// What a later build writes on purpose in place of what a fixture holds: a
/// value it reads from the earlier form and saves in its own.
struct FormatUpgrade {
    const char *fixture;
    int page;
    int shape;
    const char *key;
    QJsonValue value;
};

const QVector<FormatUpgrade> &formatUpgrades()
{
    static const QVector<FormatUpgrade> upgrades{
        // The ward schedule's three fixed columns (id, name, sex) became seven
        // (room / bed in the id's place, then name, sex, doctor, date, notes, equipment).
        {"ward-schedule.klp", 0, 0, "columnOrder", QJsonArray{0, 1, 2, 3, 4, 5, 6}},
    };
    return upgrades;
}

/// `drawing` of the fixture `name` as this build saves it after the upgrades.
QJsonObject upgraded(QJsonObject drawing, const QString &name)
{
    QJsonArray pages = drawing.value(QStringLiteral("pages")).toArray();
    for (const FormatUpgrade &upgrade : formatUpgrades()) {
        if (name != QLatin1String(upgrade.fixture) || upgrade.page >= pages.size())
            continue;
        QJsonObject page = pages.at(upgrade.page).toObject();
        QJsonArray shapes = page.value(QStringLiteral("shapes")).toArray();
        if (upgrade.shape >= shapes.size())
            continue;
        QJsonObject shape = shapes.at(upgrade.shape).toObject();
        shape.insert(QLatin1String(upgrade.key), upgrade.value);
        shapes.replace(upgrade.shape, shape);
        page.insert(QStringLiteral("shapes"), shapes);
        pages.replace(upgrade.page, page);
    }
    drawing.insert(QStringLiteral("pages"), pages);
    return drawing;
}

/// The lesson-level keys and then every page's shapes, shape by shape.
QStringList differencesBetween(const QJsonObject &original, const QJsonObject &copy)
{
    QStringList differences;
    QJsonObject originalRest = original;
    QJsonObject copyRest = copy;
    originalRest.remove(QStringLiteral("pages"));
    copyRest.remove(QStringLiteral("pages"));
    compare(originalRest, copyRest, QStringLiteral("lesson"), &differences);
    const QJsonArray originalPages = original.value(QStringLiteral("pages")).toArray();
    const QJsonArray copyPages = copy.value(QStringLiteral("pages")).toArray();
    if (originalPages.size() != copyPages.size())
        return differences << QStringLiteral("%1 pages, not %2").arg(copyPages.size()).arg(originalPages.size());
    for (int p = 0; p < originalPages.size(); ++p) {
        QJsonObject originalPage = originalPages.at(p).toObject();
        QJsonObject copyPage = copyPages.at(p).toObject();
        const QJsonArray originalShapes = originalPage.take(QStringLiteral("shapes")).toArray();
        const QJsonArray copyShapes = copyPage.take(QStringLiteral("shapes")).toArray();
        compare(originalPage, copyPage, QStringLiteral("page %1").arg(p + 1), &differences);
        if (originalShapes.size() != copyShapes.size()) {
            differences << QStringLiteral("page %1 has %2 shapes, not %3")
                               .arg(p + 1)
                               .arg(copyShapes.size())
                               .arg(originalShapes.size());
            continue;
        }
        for (int s = 0; s < originalShapes.size(); ++s) {
            const QString where = QStringLiteral("page %1 shape %2 (%3)")
                                      .arg(p + 1)
                                      .arg(s + 1)
                                      .arg(originalShapes.at(s).toObject().value(QStringLiteral("type")).toString());
            compare(originalShapes.at(s), copyShapes.at(s), where, &differences);
        }
    }
    return differences;
}

/// A lesson window as the program has one: its canvas shows the lesson and
/// its instruments are the ones a lesson reads.
struct LessonWindow
{
    LessonWindow()
        : canvas(new Canvas(&window))
    {
        lesson.appendNewPage();
        canvas->setDocument(&lesson);
        canvas->setPage(lesson.pageAt(0));
        window.setCentralWidget(canvas);
        window.setCanvas(canvas);
        window.resize(1400, 900);
        ShapeFactory::setCanvas(canvas);
        MainWindow *owner = &window;
        instrumentFactory() = [owner](const QString &type) { return owner->createInstrument(type); };
    }
    ~LessonWindow()
    {
        instrumentFactory() = {};
        ShapeFactory::setCanvas(nullptr);
        lesson.closeInstruments();
    }

    Document lesson;
    MainWindow window; // destroyed first: it closes the lesson's instruments
    Canvas *canvas;
};

} // namespace

class TestLessonFixtures : public QObject
{
    Q_OBJECT

private slots:
    void everyFamilyHasALesson();
    void opensSavesAndReopensEqual_data();
    void opensSavesAndReopensEqual();
    void aDroppedKeyIsADifference();
};

void TestLessonFixtures::everyFamilyHasALesson()
{
    const QStringList lessons = QDir(fixtureFolder()).entryList({QStringLiteral("*.klp")}, QDir::Files);
    for (const char *family : {"strokes", "lines-and-autoshapes", "text", "pictures", "pdf", "video",
                               "containers-and-groups", "activity-shapes", "tasks", "grid", "map", "instruments",
                               "sports-field", "ward-schedule"})
        QVERIFY2(lessons.contains(QLatin1String(family) + QStringLiteral(".klp")), family);
}

void TestLessonFixtures::opensSavesAndReopensEqual_data()
{
    QTest::addColumn<QString>("path");
    const QDir folder(fixtureFolder());
    for (const QString &name : folder.entryList({QStringLiteral("*.klp")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << folder.filePath(name);
}

void TestLessonFixtures::opensSavesAndReopensEqual()
{
    QFETCH(QString, path);
    QTemporaryDir folder;
    const QString copyPath = folder.filePath(QStringLiteral("copy.klp"));
    const QString secondPath = folder.filePath(QStringLiteral("second.klp"));
    {
        LessonWindow window;
        QString error;
        QStringList unshown;
        QVERIFY2(window.lesson.load(path, &error, &unshown), qPrintable(error));
        QVERIFY2(unshown.isEmpty(), qPrintable(unshown.join(QLatin1Char('\n'))));
        QVERIFY2(window.lesson.save(copyPath, QPixmap(), &error), qPrintable(error));
    }
    {
        LessonWindow window;
        QString error;
        QVERIFY2(window.lesson.load(copyPath, &error), qPrintable(error));
        QVERIFY2(window.lesson.save(secondPath, QPixmap(), &error), qPrintable(error));
    }
    const QJsonObject original = upgraded(drawingOf(path), QFileInfo(path).fileName());
    QVERIFY(!original.isEmpty());
    const QStringList differences = differencesBetween(original, drawingOf(copyPath));
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    // The copy reopens as it was saved, and no media went missing on the way.
    const QStringList again = differencesBetween(drawingOf(copyPath), drawingOf(secondPath));
    QVERIFY2(again.isEmpty(), qPrintable(again.join(QLatin1Char('\n'))));
    QCOMPARE(mediaOf(copyPath), mediaOf(path));
    QCOMPARE(mediaOf(secondPath), mediaOf(path));
}

void TestLessonFixtures::aDroppedKeyIsADifference()
{
    // The comparison itself: a key a reader dropped, a changed number, a
    // lost shape, and rounding that is no difference.
    const QJsonObject shape{{QStringLiteral("type"), QStringLiteral("line")},
                            {QStringLiteral("x"), 10.5},
                            {QStringLiteral("points"), QJsonArray{1.0, 2.0}}};
    const QJsonObject lesson{{QStringLiteral("pages"), QJsonArray{QJsonObject{{QStringLiteral("shapes"), QJsonArray{shape}}}}}};
    auto withShape = [](const QJsonObject &changed) {
        return QJsonObject{{QStringLiteral("pages"), QJsonArray{QJsonObject{{QStringLiteral("shapes"), QJsonArray{changed}}}}}};
    };
    QJsonObject dropped = shape;
    dropped.remove(QStringLiteral("x"));
    QCOMPARE(differencesBetween(lesson, withShape(dropped)), QStringList{QStringLiteral("page 1 shape 1 (line).x is missing")});
    QJsonObject moved = shape;
    moved.insert(QStringLiteral("x"), 10.6);
    QCOMPARE(differencesBetween(lesson, withShape(moved)).size(), 1);
    QJsonObject rounded = shape;
    rounded.insert(QStringLiteral("x"), 10.5 + 1e-12);
    rounded.insert(QStringLiteral("added"), true);
    QVERIFY(differencesBetween(lesson, withShape(rounded)).isEmpty());
    QCOMPARE(differencesBetween(lesson, QJsonObject{{QStringLiteral("pages"), QJsonArray{QJsonObject{}}}}).size(), 1);
}

QTEST_MAIN(TestLessonFixtures)
#include "TestLessonFixtures.moc"
