#include "document/ArchiveContext.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/LessonThumbnail.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "document/Instrument.h"
#include "shapes/media/Image.h"
#include "tests/HangLimit.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/PeerCheck.h"

#include <QtTest>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThread>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <functional>

namespace {

/// A media shape the way video shapes embed their file: streamed into a
/// "video" N entry while it saves, read back from it while it loads.
class MediaShape : public Image
{
public:
    // Stands for a shape with entries of its own, not for a picture.
    bool storesPicture() const override { return false; }
    explicit MediaShape(QObject *parent)
        : Image(QPixmap(), parent)
    {
    }
    MediaShape(const MediaShape &other) = default;
    ShapePtr clone(bool) override { return std::make_shared<MediaShape>(*this); }
    QString typeName() const override { return QStringLiteral("testMedia"); }

    void save(QJsonObject &json, ArchiveContext *archive) override
    {
        Image::save(json, archive);
        if (duringSave)
            duringSave();
        ArchiveContext *context = archive;
        const QString entry = QStringLiteral("video%1.%2").arg(context->videoEntryCount++).arg(QFileInfo(source).suffix());
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            context->fail(QStringLiteral("The video %1 is missing.").arg(source));
        else
            context->writeEntry(entry, &file, 0);
        json.insert(QStringLiteral("entry"), entry);
    }
    void load(const QJsonObject &json, ArchiveContext *archive) override
    {
        Image::load(json, archive);
        archive->readEntry(json.value(QStringLiteral("entry")).toString(), &bytes, 64 << 20);
    }

    QString source;
    QByteArray bytes;
    std::function<void()> duringSave;
};

/// A fill pattern: a shape that lives only in the page's definitions.
class PatternShape : public Image
{
public:
    // Stands for a shape with entries of its own, not for a picture.
    bool storesPicture() const override { return false; }
    explicit PatternShape(QObject *parent)
        : Image(QPixmap(), parent)
    {
    }
    PatternShape(const PatternShape &other) = default;
    ShapePtr clone(bool) override { return std::make_shared<PatternShape>(*this); }
    QString typeName() const override { return QStringLiteral("testPattern"); }
};

/// Uses a pattern by id and points at another shape of its page by index.
class PatternUser : public Image
{
public:
    // Stands for a shape with entries of its own, not for a picture.
    bool storesPicture() const override { return false; }
    explicit PatternUser(QObject *parent)
        : Image(QPixmap(), parent)
    {
    }
    PatternUser(const PatternUser &other) = default;
    ShapePtr clone(bool) override { return std::make_shared<PatternUser>(*this); }
    QString typeName() const override { return QStringLiteral("testPatternUser"); }

    void save(QJsonObject &json, ArchiveContext *archive) override
    {
        Image::save(json, archive);
        ArchiveContext *context = archive;
        json.insert(QStringLiteral("fillPattern"), pattern->id());
        context->definitionShapes.insert(pattern->id(), pattern);
        json.insert(QStringLiteral("partner"), context->savedShapeIndex(partner));
    }
    void load(const QJsonObject &json, ArchiveContext *archive) override
    {
        Image::load(json, archive);
        pattern = archive->definitionShapes.value(json.value(QStringLiteral("fillPattern")).toString());
        m_partnerIndex = json.value(QStringLiteral("partner")).toInt(-1);
    }
    void resolveReferences(ShapePtr, Page *, ArchiveContext *archive) override
    {
        partner = archive->loadedShapeAt(m_partnerIndex);
    }
    // Saves write a copy of the page: the partner is the copy's shape.
    void fixCloneReferences(PagePtr newPage, Page *oldPage, ShapePtr) override
    {
        const int index = oldPage->shapes().indexOf(partner);
        partner = index >= 0 ? newPage->shapes().value(index) : nullptr;
    }

    ShapePtr pattern;
    ShapePtr partner;

private:
    int m_partnerIndex = -1;
};

class CounterInstrument : public Instrument
{
public:
    void save(QJsonObject &json) override { json.insert(QStringLiteral("value"), value); }
    void load(const QJsonObject &json) override { value = json.value(QStringLiteral("value")).toInt(); }
    QString typeName() const override { return QStringLiteral("testCounter"); }
    int value = 0;
};

QPixmap filled(QSize size, QColor colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint32 *>(bytes.data());
    QRandomGenerator(7).fillRange(words, size / 4);
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// A zip holding `entries` (name -> bytes), deflated at `level` (0 stores).
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries, int level = 0)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &entry : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first), nullptr, 0, Z_DEFLATED, level))
            return false;
        file.write(entry.second);
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

struct EntryInfo
{
    QString name;
    quint16 method = 0;
    quint64 compressed = 0;
    quint64 size = 0;
};

QList<EntryInfo> entriesOf(const QString &path)
{
    QList<EntryInfo> result;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return result;
    for (const QuaZipFileInfo64 &info : zip.getFileInfoList64())
        result.append({info.name, info.method, info.compressedSize, info.uncompressedSize});
    return result;
}

QByteArray entryBytes(const QString &path, const QString &name)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name, QuaZip::csSensitive))
        return QByteArray();
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QUuid> idsOf(const Document &document)
{
    QList<QUuid> ids;
    for (const PagePtr &page : document.pages())
        ids.append(page->id());
    return ids;
}

} // namespace

/// Saving and opening lesson packages: what goes in comes back out, the
/// container is laid out as other tools expect, broken packages and failed
/// saves never cost the teacher a lesson.
class TestLessonPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void roundTripKeepsTheWholeLesson();
    void entriesAreNamedOrderedAndCompressedAsStored();
    void storedJsonUsesTheStoredForms();
    void savingTwiceGivesTheSameEntries();
    void pythonZipfileReadsEveryEntry();
    void brokenPackageLeavesTheDocumentUnchanged_data();
    void brokenPackageLeavesTheDocumentUnchanged();
    void lessonThatDeflatesLikeABombStillOpens();
    void failedSaveKeepsThePreviousFile_data();
    void failedSaveKeepsThePreviousFile();
    void otherLessonsOpenAndSaveDuringASave();
    void backgroundSaveBesideAnOpenAndAThumbnailRead();
    void pageWithoutIdGetsAFreshIdOnEveryLoad();
    void thumbnailIsReadByItsExactName_data();
    void thumbnailIsReadByItsExactName();

private:
    /// A lesson with something of every kind: document and page backgrounds,
    /// a media shape, a pattern with its user, sync targets, instruments.
    void buildLesson(Document &document, bool withMedia = true);

    QTemporaryDir m_dir;
    QString m_mediaPath;
    QByteArray m_media;
};

void TestLessonPackage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ShapeFactory::registerShapeType(QStringLiteral("testMedia"),
                                    [](QObject *p) -> ShapePtr { return std::make_shared<MediaShape>(p); });
    ShapeFactory::registerShapeType(QStringLiteral("testPattern"),
                                    [](QObject *p) -> ShapePtr { return std::make_shared<PatternShape>(p); });
    ShapeFactory::registerShapeType(QStringLiteral("testPatternUser"),
                                    [](QObject *p) -> ShapePtr { return std::make_shared<PatternUser>(p); });
    instrumentFactory() = [](const QString &type) -> Instrument * {
        return type == QLatin1String("testCounter") ? new CounterInstrument : nullptr;
    };
    m_media = randomBytes(300 * 1024);
    m_mediaPath = m_dir.filePath(QStringLiteral("clip.webm"));
    QVERIFY(writeBytes(m_mediaPath, m_media));
}

void TestLessonPackage::buildLesson(Document &document, bool withMedia)
{
    document.setBackground(Qt::white);
    document.setBackgroundImage(filled(QSize(40, 30), Qt::darkCyan));
    document.setOriginalBoardSize(QSize(1920, 1080));

    auto first = std::make_shared<Page>(&document);
    if (withMedia) {
        auto media = std::make_shared<MediaShape>(nullptr);
        media->source = m_mediaPath;
        media->setId(QStringLiteral("media-1"));
        first->addShape(media);
    }
    auto pattern = std::make_shared<PatternShape>(nullptr);
    pattern->setId(QStringLiteral("pattern-1"));
    auto partner = std::make_shared<Container>(static_cast<QObject *>(nullptr));
    partner->setId(QStringLiteral("partner-1"));
    auto user = std::make_shared<PatternUser>(nullptr);
    user->setId(QStringLiteral("user-1"));
    user->pattern = pattern;
    user->partner = partner;
    first->addShape(partner);
    first->addShape(user);

    auto second = std::make_shared<Page>(&document);
    second->setBackground(QColor(10, 20, 30, 200));
    second->setBackgroundImage(filled(QSize(16, 8), Qt::red));
    second->setBackgroundAligned(true);

    auto third = std::make_shared<Page>(&document);
    auto *pageCounter = new CounterInstrument;
    pageCounter->value = 42;
    third->instruments().append(pageCounter);
    second->setSyncSource(true, {first->id(), third->id()});

    auto *lessonCounter = new CounterInstrument;
    lessonCounter->value = 7;
    document.instruments().append(lessonCounter);
    document.replacePages({first, second, third}, 2);
}

void TestLessonPackage::roundTripKeepsTheWholeLesson()
{
    Document original;
    buildLesson(original);
    const QString path = m_dir.filePath(QStringLiteral("roundtrip.klp"));
    QSignalSpy saved(&original, &Document::saveProgress);
    QString error;
    QVERIFY2(original.save(path, filled(QSize(20, 10), Qt::blue), &error), qPrintable(error));
    QCOMPARE(saved.size(), 3);
    QCOMPARE(saved.last().first().toInt(), 100);

    Document copy;
    QSignalSpy progress(&copy, &Document::loadProgress);
    QVERIFY2(copy.load(path, &error), qPrintable(error));
    QList<int> percentages;
    for (const QList<QVariant> &args : progress)
        percentages << args.first().toInt();
    QCOMPARE(percentages, (QList<int>{33, 66, 100}));

    QCOMPARE(idsOf(copy), idsOf(original));
    QCOMPARE(copy.currentPage(), 2);
    QCOMPARE(copy.originalBoardSize(), QSize(1920, 1080));
    QCOMPARE(copy.background(), QColor(Qt::white));
    QCOMPARE(copy.backgroundImage().size(), QSize(40, 30));
    QCOMPARE(copy.backgroundImage().toImage().pixelColor(5, 5), QColor(Qt::darkCyan));

    const PagePtr first = copy.pageAt(0);
    QCOMPARE(first->shapes().size(), 3);
    auto media = std::dynamic_pointer_cast<MediaShape>(first->shapes().at(0));
    QVERIFY(media);
    QCOMPARE(media->bytes.size(), m_media.size());
    QVERIFY(media->bytes == m_media);
    auto user = std::dynamic_pointer_cast<PatternUser>(first->shapes().at(2));
    QVERIFY(user);
    QVERIFY(user->pattern);
    QCOMPARE(user->pattern->id(), QStringLiteral("pattern-1"));
    QVERIFY(std::dynamic_pointer_cast<PatternShape>(user->pattern));
    QCOMPARE(user->partner, first->shapes().at(1));

    const PagePtr second = copy.pageAt(1);
    QCOMPARE(second->background(), QColor(10, 20, 30, 200));
    QCOMPARE(second->backgroundImage().size(), QSize(16, 8));
    QVERIFY(second->backgroundAligned());
    QVERIFY(second->isSyncSource());
    QCOMPARE(second->syncTargets(), (QList<QUuid>{original.pageAt(0)->id(), original.pageAt(2)->id()}));
    QCOMPARE(first->background(), QColor(Qt::transparent));
    QVERIFY(first->backgroundImage().isNull());
    QVERIFY(!first->isSyncSource());

    QCOMPARE(copy.pageAt(2)->instruments().size(), 1);
    QCOMPARE(static_cast<CounterInstrument *>(copy.pageAt(2)->instruments().first())->value, 42);
    QCOMPARE(copy.instruments().size(), 1);
    QCOMPARE(static_cast<CounterInstrument *>(copy.instruments().first())->value, 7);

    QCOMPARE(readLessonThumbnail(path).size(), QSize(20, 10));
}

void TestLessonPackage::entriesAreNamedOrderedAndCompressedAsStored()
{
    Document document;
    buildLesson(document);
    const QString path = m_dir.filePath(QStringLiteral("layout.klp"));
    QString error;
    QVERIFY2(document.save(path, filled(QSize(20, 10), Qt::blue), &error), qPrintable(error));

    const QList<EntryInfo> entries = entriesOf(path);
    QStringList names;
    for (const EntryInfo &entry : entries)
        names << entry.name;
    // Document background first, then page by page (shapes, then the page's
    // own background), then the description, the preview and the fonts.
    QCOMPARE(names, (QStringList{"image0.png", "video0.webm", "image1.png", "drawing.json", "thumbnail.png",
                                 "fonts/family_files.json"}));
    QCOMPARE(QJsonDocument::fromJson(entryBytes(path, "fonts/family_files.json")).object(), QJsonObject());

    for (const EntryInfo &entry : entries) {
        QCOMPARE(entry.method, quint16(Z_DEFLATED));
        if (entry.name == QLatin1String("drawing.json"))
            QVERIFY2(entry.compressed < entry.size / 2, "the description is compressed");
        else if (!entry.name.endsWith(QLatin1String(".json")))
            QVERIFY2(entry.compressed >= entry.size, qPrintable(entry.name + " is stored, not compressed"));
    }
    const EntryInfo video = entries.at(1);
    QCOMPARE(video.size, quint64(m_media.size()));
}

void TestLessonPackage::storedJsonUsesTheStoredForms()
{
    Document document;
    buildLesson(document);
    const QString path = m_dir.filePath(QStringLiteral("json.klp"));
    QVERIFY(document.save(path, QPixmap()));
    const QJsonObject lesson = QJsonDocument::fromJson(entryBytes(path, QStringLiteral("drawing.json"))).object();

    QCOMPARE(lesson.value("background").toInt(), -1);
    QCOMPARE(lesson.value("currentPage").toInt(), 2);
    QCOMPARE(lesson.value("originalBoardWidth").toInt(), 1920);
    QCOMPARE(lesson.value("backgroundImage").toString(), QStringLiteral("image0.png"));
    const QJsonArray pages = lesson.value("pages").toArray();
    QCOMPARE(pages.size(), 3);
    const QJsonObject first = pages.at(0).toObject();
    QCOMPARE(first.value("id").toString(), document.pageAt(0)->id().toString(QUuid::WithoutBraces));
    QCOMPARE(first.value("background").toInt(-5), 0);
    QVERIFY(!first.contains("syncTargets"));
    QVERIFY(!first.contains("backgroundImage"));
    QCOMPARE(first.value("definitions").toArray().size(), 1);
    QCOMPARE(first.value("definitions").toArray().at(0).toObject().value("type").toString(),
             QStringLiteral("testPattern"));
    QCOMPARE(first.value("shapes").toArray().at(2).toObject().value("partner").toInt(), 1);
    QCOMPARE(pages.at(1).toObject().value("syncTargets").toArray().size(), 2);
    QCOMPARE(pages.at(1).toObject().value("backgroundImage").toString(), QStringLiteral("image1.png"));
    QVERIFY(!pages.at(1).toObject().contains("definitions"));
    QCOMPARE(lesson.value("instruments").toArray().at(0).toObject().value("type").toString(),
             QStringLiteral("testCounter"));
    // A null preview still has its (empty) entry.
    QVERIFY(entryBytes(path, QStringLiteral("thumbnail.png")).isEmpty());
    QVERIFY(readLessonThumbnail(path).isNull());
}

void TestLessonPackage::savingTwiceGivesTheSameEntries()
{
    Document document;
    buildLesson(document);
    const QString first = m_dir.filePath(QStringLiteral("twice-1.klp"));
    const QString second = m_dir.filePath(QStringLiteral("twice-2.klp"));
    QVERIFY(document.save(first, QPixmap()));
    QVERIFY(document.save(second, QPixmap()));
    QStringList a, b;
    for (const EntryInfo &entry : entriesOf(first))
        a << entry.name;
    for (const EntryInfo &entry : entriesOf(second))
        b << entry.name;
    QCOMPARE(b, a);
    QCOMPARE(entryBytes(second, "drawing.json"), entryBytes(first, "drawing.json"));
}

void TestLessonPackage::pythonZipfileReadsEveryEntry()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(PeerCheck::python3()), "no /usr/bin/python3");
    Document document;
    buildLesson(document);
    const QString path = m_dir.filePath(QStringLiteral("python.klp"));
    QVERIFY(document.save(path, filled(QSize(20, 10), Qt::blue)));

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "print(z.testzip())\n"
                                 "for i in z.infolist(): print(i.filename, i.file_size, len(z.read(i)), oct((i.external_attr >> 16) & 0o777))\n"),
                  path});
    QVERIFY(python.waitForFinished(HangLimit::kMs));
    QCOMPARE(python.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("None"));
    // Entries carry ordinary file permissions, so unzip makes readable files.
    QVERIFY(lines.contains(QStringLiteral("video0.webm %1 %1 0o644").arg(m_media.size())));
    QCOMPARE(lines.size() - 1, entriesOf(path).size());
}

void TestLessonPackage::brokenPackageLeavesTheDocumentUnchanged_data()
{
    QTest::addColumn<QByteArray>("content"); // written as the file; empty: no file
    QTest::addColumn<QString>("error");      // part of the error text

    Document document;
    buildLesson(document, false);
    const QString good = m_dir.filePath(QStringLiteral("good.klp"));
    QVERIFY(document.save(good, QPixmap()));
    const QByteArray goodBytes = readAll(good);

    auto zipOf = [this](const QList<QPair<QString, QByteArray>> &entries, int level = 0) {
        const QString path = m_dir.filePath(QStringLiteral("made.zip"));
        QFile::remove(path);
        writeZip(path, entries, level);
        return readAll(path);
    };

    QTest::newRow("missing file") << QByteArray() << "does not exist";
    QTest::newRow("not a zip") << QByteArray("just some text, not a package") << "cannot be opened as a package";
    QTest::newRow("truncated") << goodBytes.left(goodBytes.size() / 2) << "cannot be opened as a package";
    QTest::newRow("no drawing.json")
        << zipOf({{"thumbnail.png", QByteArray()}, {"Drawing.json", "{\"pages\":[{}]}"}}) << "drawing.json";
    QTest::newRow("invalid JSON") << zipOf({{"drawing.json", "{\"pages\": [ {}, "}}) << "is damaged:";
    QTest::newRow("JSON array") << zipOf({{"drawing.json", "[{\"pages\": [{}]}]"}}) << "not a lesson";
    QTest::newRow("empty pages") << zipOf({{"drawing.json", "{\"pages\": []}"}}) << "has no pages";
    QTest::newRow("pages not an array") << zipOf({{"drawing.json", "{\"pages\": {\"id\": 1}}"}}) << "has no pages";

    // A byte of the stored description flipped: the CRC no longer matches.
    QByteArray damaged = zipOf({{"drawing.json", "{\"pages\": [{\"isSyncSource\": true}]}"}});
    const int at = damaged.indexOf("isSyncSource");
    QVERIFY(at > 0);
    damaged[at] = 'X';
    QTest::newRow("CRC mismatch") << damaged << "damaged";

    // A 40 MiB string in one shape link deflates to about 40 KiB.
    const QByteArray bomb = "{\"pages\": [{\"shapes\": [{\"type\": \"testPatternUser\", \"link\": \""
        + QByteArray(40 << 20, 'a') + "\"}]}]}";
    QTest::newRow("zip bomb") << zipOf({{"drawing.json", bomb}}, Z_DEFAULT_COMPRESSION) << "zip bomb";
}

void TestLessonPackage::brokenPackageLeavesTheDocumentUnchanged()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);

    const QString path = m_dir.filePath(QStringLiteral("broken.klp"));
    QFile::remove(path);
    if (!content.isEmpty())
        QVERIFY(writeBytes(path, content));

    Document document;
    buildLesson(document, false);
    const QList<QUuid> ids = idsOf(document);
    const int shapes = document.pageAt(0)->shapes().size();
    QSignalSpy reset(&document, &QAbstractItemModel::modelAboutToBeReset);

    QString message;
    QVERIFY(!document.load(path, &message));
    QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(idsOf(document), ids);
    QCOMPARE(document.currentPage(), 2);
    QCOMPARE(document.pageAt(0)->shapes().size(), shapes);
    QCOMPARE(document.instruments().size(), 1);
    QCOMPARE(document.originalBoardSize(), QSize(1920, 1080));
    QCOMPARE(reset.size(), 0);
}

void TestLessonPackage::lessonThatDeflatesLikeABombStillOpens()
{
    // A text that deflates a thousandfold, as a pasted run of one letter does.
    const QString run(24 << 20, QLatin1Char('w'));
    Document document;
    buildLesson(document, false);
    document.pageAt(0)->shapes().at(1)->setLink(run);
    const QString path = m_dir.filePath(QStringLiteral("long-run.klp"));
    QString error;
    QVERIFY2(document.save(path, QPixmap(), &error), qPrintable(error));

    for (const EntryInfo &entry : entriesOf(path)) {
        if (entry.name == QLatin1String("drawing.json"))
            QVERIFY2(entry.compressed * ArchiveContext::kMaxInflationRatio >= entry.size, "kept within the rule");
    }
    Document copy;
    QVERIFY2(copy.load(path, &error), qPrintable(error));
    QCOMPARE(copy.pageAt(0)->shapes().at(1)->link(), run);
}

void TestLessonPackage::failedSaveKeepsThePreviousFile_data()
{
    QTest::addColumn<bool>("sizeLimit");
    QTest::addColumn<bool>("mediaVanished");
    QTest::addColumn<QString>("error");
    QTest::newRow("disk refuses the media") << true << false << "previous file was kept";
    QTest::newRow("media file vanished") << false << true << "is missing";
}

void TestLessonPackage::failedSaveKeepsThePreviousFile()
{
    QFETCH(bool, sizeLimit);
    QFETCH(bool, mediaVanished);
    QFETCH(QString, error);

    const QString path = m_dir.filePath(QStringLiteral("keep.klp"));
    {
        Document small;
        buildLesson(small, false);
        QVERIFY(small.save(path, QPixmap()));
    }
    const QByteArray before = readAll(path);
    QVERIFY(!before.isEmpty());

    const QString mediaPath = m_dir.filePath(QStringLiteral("vanishing.webm"));
    QVERIFY(writeBytes(mediaPath, m_media));
    Document bigger;
    buildLesson(bigger, false);
    auto media = std::make_shared<MediaShape>(nullptr);
    media->source = mediaPath;
    bigger.pageAt(1)->addShape(media);
    if (mediaVanished)
        QVERIFY(QFile::remove(mediaPath));

    QString message;
    bool saved = true;
    {
        // Room for the old file and a little more, not for the media.
        std::unique_ptr<FileSizeLimit> limit;
        if (sizeLimit)
            limit = std::make_unique<FileSizeLimit>(before.size() + m_media.size() / 2);
        saved = bigger.save(path, QPixmap(), &message);
    }
    QVERIFY(!saved);
    QVERIFY2(message.contains(error), qPrintable(message));
    QVERIFY(readAll(path) == before);
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("keep*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("keep.klp")});

    // The same document saves once the obstacle is gone.
    QVERIFY(writeBytes(mediaPath, m_media));
    QVERIFY2(bigger.save(path, QPixmap(), &message), qPrintable(message));
    QVERIFY(readAll(path) != before);
}

void TestLessonPackage::otherLessonsOpenAndSaveDuringASave()
{
    Document document;
    buildLesson(document);
    const QString path = m_dir.filePath(QStringLiteral("busy.klp"));
    const QString other = m_dir.filePath(QStringLiteral("busy-other.klp"));
    Document without;
    buildLesson(without, false);
    QVERIFY(without.save(other, QPixmap()));

    // In the middle of the save (while its first shape writes), a second
    // lesson is opened and saved: both run beside the first, on their own.
    auto media = std::dynamic_pointer_cast<MediaShape>(document.pageAt(0)->shapes().at(0));
    bool opened = false, saved = false;
    QString openError, saveError;
    QList<QUuid> openedIds;
    media->duringSave = [&] {
        Document second;
        opened = second.load(other, &openError);
        openedIds = idsOf(second);
        second.pageAt(0)->setBackground(QColor(1, 2, 3));
        saved = second.save(other, QPixmap(), &saveError);
    };
    QString error;
    QVERIFY2(document.save(path, QPixmap(), &error), qPrintable(error));
    media->duringSave = nullptr;
    QVERIFY2(opened, qPrintable(openError));
    QVERIFY2(saved, qPrintable(saveError));
    QCOMPARE(openedIds, idsOf(without));

    // The save that ran was not disturbed, nor the one beside it.
    Document copy;
    QVERIFY2(copy.load(path, &error), qPrintable(error));
    QCOMPARE(idsOf(copy), idsOf(document));
    QCOMPARE(std::dynamic_pointer_cast<MediaShape>(copy.pageAt(0)->shapes().at(0))->bytes, m_media);
    Document changed;
    QVERIFY2(changed.load(other, &error), qPrintable(error));
    QCOMPARE(changed.pageAt(0)->background(), QColor(1, 2, 3));
}

void TestLessonPackage::backgroundSaveBesideAnOpenAndAThumbnailRead()
{
    Document document;
    buildLesson(document);
    const QString path = m_dir.filePath(QStringLiteral("background.klp"));
    const QString other = m_dir.filePath(QStringLiteral("background-other.klp"));
    {
        Document second;
        buildLesson(second, false);
        QVERIFY(second.save(other, filled(QSize(32, 24), Qt::magenta)));
    }

    // The worker's save waits inside its first shape until the GUI thread
    // has opened another lesson and read a thumbnail.
    QSemaphore inSave, released;
    auto media = std::dynamic_pointer_cast<MediaShape>(document.pageAt(0)->shapes().at(0));
    media->duringSave = [&] {
        inSave.release();
        released.tryAcquire(1, 30000);
    };
    const DocumentSnapshot snapshot = document.snapshot();
    media->duringSave = nullptr;
    SaveReport report;
    bool saved = false;
    QThread *worker = QThread::create(
        [&] { saved = Document::writeSnapshot(snapshot, path, QPixmap(), {}, &report); });
    worker->start();
    QVERIFY(inSave.tryAcquire(1, 30000));

    Document opened;
    QString error;
    const bool loaded = opened.load(other, &error);
    const QImage thumbnail = readLessonThumbnailImage(other);
    released.release();
    QVERIFY(worker->wait(30000));
    delete worker;

    QVERIFY2(loaded, qPrintable(error));
    QCOMPARE(opened.pageCount(), 3);
    QCOMPARE(thumbnail.size(), QSize(32, 24));
    QVERIFY2(saved, qPrintable(report.error));
    Document copy;
    QVERIFY2(copy.load(path, &error), qPrintable(error));
    QCOMPARE(idsOf(copy), idsOf(document));
}

void TestLessonPackage::pageWithoutIdGetsAFreshIdOnEveryLoad()
{
    const QString path = m_dir.filePath(QStringLiteral("noid.klp"));
    QVERIFY(writeZip(path, {{"drawing.json", "{\"pages\": [{}, 5, {\"background\": 4294967295}, {\"background\": -1}],"
                                           " \"currentPage\": 9}"}}));
    Document first, second;
    QString error;
    QVERIFY2(first.load(path, &error), qPrintable(error));
    QVERIFY(second.load(path, &error));
    QCOMPARE(first.pageCount(), 4);
    QVERIFY(!first.pageAt(0)->id().isNull());
    QVERIFY(first.pageAt(0)->id() != second.pageAt(0)->id());
    QCOMPARE(first.pageAt(1)->background(), QColor(Qt::transparent));
    // Outside the signed 32-bit range: transparent; -1 is opaque white.
    QCOMPARE(first.pageAt(2)->background(), QColor(Qt::transparent));
    QCOMPARE(first.pageAt(3)->background(), QColor(Qt::white));
    // Beyond the last page: the last page is shown.
    QCOMPARE(first.currentPage(), 3);
    // No colour stored: fully transparent.
    QCOMPARE(first.background().alpha(), 0);
}

void TestLessonPackage::thumbnailIsReadByItsExactName_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("found");
    QTest::newRow("exact") << "thumbnail.png" << true;
    QTest::newRow("other case") << "Thumbnail.png" << false;
    QTest::newRow("in a folder") << "x/thumbnail.png" << false;
}

void TestLessonPackage::thumbnailIsReadByItsExactName()
{
    QFETCH(QString, entry);
    QFETCH(bool, found);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    filled(QSize(12, 9), Qt::green).save(&buffer, "PNG");
    const QString path = m_dir.filePath(QStringLiteral("thumb.klp"));
    QFile::remove(path);
    QVERIFY(writeZip(path, {{entry, png}}));
    const QPixmap thumbnail = readLessonThumbnail(path);
    QCOMPARE(thumbnail.isNull(), !found);
    if (found)
        QCOMPARE(thumbnail.size(), QSize(12, 9));
    QVERIFY(readLessonThumbnail(m_dir.filePath(QStringLiteral("absent.klp"))).isNull());
}

QTEST_MAIN(TestLessonPackage)
#include "TestLessonPackage.moc"
