#include "importexport/LessonImporter.h"

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/LegacyContentItem.h"
#include "importexport/LegacyContentReader.h"
#include "online/WebPageSummary.h"
#include "shapes/ink/Scribble.h"
#include "shapes/ink/Text.h"
#include "shapes/media/Camera2.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"
#include "shapes/structured/Map.h"

#include <quazip/quazip.h>

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextStream>

namespace {

struct LegacyImportContext {
    bool importingPackage = false;
    QuaZip *package = nullptr;
    QString lessonFolder;
};

LegacyImportContext &context()
{
    static LegacyImportContext value;
    return value;
}

[[maybe_unused]] const bool textQueryInstalled = [] {
    // Width-only and height-only resizes of auto-size text boxes rescale
    // their fonts while a legacy package is read.
    Text::setLegacyPackageQuery([] { return LessonImporter::legacyPackage() != nullptr; });
    return true;
}();

const QString kConnectionName = QStringLiteral("kelpa_legacy_lessons");
// A lesson database larger than this is not copied out of a package.
constexpr qint64 kMaxDatabaseSize = 512LL * 1024 * 1024;
// Background pictures with a larger side are not decoded.
constexpr int kMaxPictureSide = 16384;

/// The legacy database, open read-only under a connection of its own for the
/// scope's lifetime.
class LegacyDatabase
{
public:
    explicit LegacyDatabase(const QString &path)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        database.setDatabaseName(path);
        m_open = QFileInfo(path).isFile() && database.open();
    }
    ~LegacyDatabase()
    {
        {
            QSqlDatabase database = QSqlDatabase::database(kConnectionName, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(kConnectionName);
    }
    LegacyDatabase(const LegacyDatabase &) = delete;
    LegacyDatabase &operator=(const LegacyDatabase &) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase handle() const { return QSqlDatabase::database(kConnectionName, false); }

private:
    bool m_open = false;
};

/// The column indexes of `names` in the query's result; false when one is
/// missing, with `missing` set to its name.
bool findColumns(const QSqlQuery &query, const QStringList &names, QVector<int> *columns, QString *missing)
{
    const QSqlRecord record = query.record();
    columns->clear();
    for (const QString &name : names) {
        const int index = record.indexOf(name);
        if (index < 0) {
            *missing = name;
            return false;
        }
        columns->append(index);
    }
    return true;
}

int intValue(const QSqlQuery &query, int column, bool *ok)
{
    return query.value(column).toString().trimmed().toInt(ok);
}

QStringList entries(const QString &text)
{
    QStringList parts = text.split(QLatin1Char(';'));
    for (QString &part : parts)
        part = part.trimmed();
    return parts;
}

QString damaged(const QString &detail)
{
    return LessonImporter::tr("The lesson database is damaged: %1").arg(detail);
}

/// A free file name: `base`.klp, else `base` (2).klp, `base` (3).klp, ...
QString freeLessonPath(const QString &folder, const QString &base)
{
    QString path = folder + base + QStringLiteral(".klp");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + base + QStringLiteral(" (%1).klp").arg(n);
    return path;
}

} // namespace

LessonImporter::LessonImporter(Document *document, Canvas *canvas, QSize boardSize)
    : m_document(document)
    , m_canvas(canvas)
    , m_boardSize(boardSize)
{
}

LessonImporter::LessonImporter(QSize boardSize)
    : LessonImporter(nullptr, nullptr, boardSize)
{
}

bool LessonImporter::fail(const QString &error)
{
    m_error = error;
    return false;
}

// --- The legacy import context ---------------------------------------------------

bool LessonImporter::importingLegacyPackage()
{
    return context().importingPackage;
}

QuaZip *LessonImporter::legacyPackage()
{
    return context().package;
}

QString LessonImporter::legacyLessonFolder()
{
    return context().lessonFolder;
}

LessonImporter::PackageScope::PackageScope(QuaZip *package)
{
    context().package = package;
}

LessonImporter::PackageScope::~PackageScope()
{
    context().package = nullptr;
}

LessonImporter::LessonFolderScope::LessonFolderScope(const QString &folder)
{
    context().lessonFolder = folder;
}

LessonImporter::LessonFolderScope::~LessonFolderScope()
{
    context().lessonFolder.clear();
}

// --- Batch import of the legacy database -------------------------------------------

bool LessonImporter::lessonsAvailable() const
{
    // The legacy program kept its data beside ours, in the roaming data folder.
    QString roaming;
    if (QCoreApplication::applicationName().isEmpty())
        roaming = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    else
        roaming = QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absolutePath();
    if (!roaming.endsWith(QLatin1Char('/')))
        roaming += QLatin1Char('/');
    const QString productFolder = roaming + QStringLiteral("Kelpa Vorn/Lumo/");

    m_customDataFolder = false;
    m_lessonDataFolder.clear();
    QFile config(productFolder + QStringLiteral("kelpa.conf"));
    if (config.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&config);
        while (!stream.atEnd()) {
            const QString line = stream.readLine();
            if (!line.startsWith(QLatin1String("kelpa.lessonDataDir")))
                continue;
            const QStringList parts = line.split(QLatin1Char('='));
            if (parts.size() < 2)
                continue;
            QString candidate = parts.at(1).trimmed();
            if (candidate.isEmpty())
                continue;
            candidate.replace(QLatin1Char('\\'), QLatin1Char('/'));
            while (candidate.contains(QLatin1String("//")))
                candidate.replace(QStringLiteral("//"), QStringLiteral("/"));
            if (!QFileInfo(candidate).isDir())
                continue;
            if (!candidate.endsWith(QLatin1Char('/')))
                candidate += QLatin1Char('/');
            m_lessonDataFolder = candidate;
            m_customDataFolder = true;
            break;
        }
    }
    if (!m_customDataFolder)
        m_lessonDataFolder = productFolder + QStringLiteral("Lessons/");
    if (!QFileInfo(m_lessonDataFolder).isDir())
        return false;
    m_databasePath = m_lessonDataFolder
        + (m_customDataFolder ? QStringLiteral("lessons.s3db") : QStringLiteral("lessons.main.s3db"));
    if (!QFileInfo(m_databasePath).isFile())
        return false;
    LegacyDatabase database(m_databasePath);
    if (!database.isOpen())
        return false;
    QSqlQuery query(database.handle());
    return query.exec(QStringLiteral("SELECT * FROM Lesson ORDER BY [Order] ASC")) && query.next();
}

QString LessonImporter::safeFileName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':') || c == QLatin1Char('*')
            || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char('|') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("_");
    return safe;
}

void LessonImporter::importLessons(const QString &targetFolder)
{
    context().importingPackage = false;
    if (m_databasePath.isEmpty())
        return;
    LegacyDatabase database(m_databasePath);
    if (!database.isOpen()) {
        qWarning().noquote() << "The legacy lesson database does not open:" << m_databasePath;
        return;
    }

    QMap<int, QString> categoryFolders;
    QSqlQuery categories(database.handle());
    QVector<int> columns;
    QString missing;
    if (categories.exec(QStringLiteral("SELECT * FROM Category ORDER BY [ParentId] ASC"))
        && findColumns(categories, {QStringLiteral("Id"), QStringLiteral("ParentId"), QStringLiteral("Name")},
                       &columns, &missing)) {
        while (categories.next()) {
            bool idOk = false;
            bool parentOk = false;
            const int id = intValue(categories, columns[0], &idOk);
            const int parentId = intValue(categories, columns[1], &parentOk);
            if (!idOk)
                continue;
            QString base = targetFolder;
            if (parentOk && parentId != 0 && categoryFolders.contains(parentId))
                base = categoryFolders.value(parentId);
            const QString folder = base + safeFileName(categories.value(columns[2]).toString()) + QLatin1Char('/');
            QDir().mkpath(folder);
            categoryFolders.insert(id, folder);
        }
    } else {
        qWarning().noquote() << "The legacy categories do not read:" << categories.lastError().text() << missing;
    }

    QSqlQuery count(database.handle());
    const int total = count.exec(QStringLiteral("SELECT COUNT(Id) FROM Lesson")) && count.next()
        ? count.value(0).toInt()
        : 0;

    QSqlQuery lessons(database.handle());
    if (!lessons.exec(QStringLiteral("SELECT * FROM Lesson ORDER BY [Order] ASC"))
        || !findColumns(lessons,
                        {QStringLiteral("Id"), QStringLiteral("CategoryId"), QStringLiteral("UUID"),
                         QStringLiteral("Name")},
                        &columns, &missing)) {
        qWarning().noquote() << "The legacy lessons do not read:" << lessons.lastError().text() << missing;
        return;
    }
    for (int i = 1; lessons.next(); ++i) {
        bool idOk = false;
        bool categoryOk = false;
        const int id = intValue(lessons, columns[0], &idOk);
        const int categoryId = intValue(lessons, columns[1], &categoryOk);
        const QString uuid = lessons.value(columns[2]).toString();
        const QString name = lessons.value(columns[3]).toString();

        QString mediaFolder;
        if (LegacyContentReader::isSafeFileName(uuid) && !uuid.contains(QLatin1Char('/'))
            && !uuid.contains(QLatin1Char('\\'))) {
            const QString root = m_customDataFolder ? m_lessonDataFolder
                                                    : QDir::homePath() + QStringLiteral("/Kelpa Lumo Lessons/");
            const QString candidate = root + uuid + QLatin1Char('/');
            if (QFileInfo(candidate).isDir())
                mediaFolder = candidate;
        }
        {
            LessonFolderScope folderScope(mediaFolder);
            if (idOk && categoryOk && categoryFolders.contains(categoryId))
                importLesson(database.handle(), id,
                             freeLessonPath(categoryFolders.value(categoryId), safeFileName(name)));
        }
        if (total > 0)
            emit importProgress(qMin(100, i * 100 / total));
    }
}

void LessonImporter::importLesson(QSqlDatabase database, int lessonId, const QString &target)
{
    // A scratch board of the lesson's own: the shapes need a canvas with its
    // QML scene while they are made.
    auto *quick = new QuickWidget(nullptr);
    quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
    quick->setSource(QUrl(QStringLiteral("qrc:/Root.qml")));
    auto *document = new Document(nullptr);
    auto *canvas = new Canvas(nullptr);
    canvas->setQuickWidget(quick);
    canvas->setDocument(document);
    m_document = document;
    m_canvas = canvas;

    QVector<PagePtr> pages;
    if (!importSheets(database, lessonId, &pages)) {
        qWarning().noquote() << "Legacy lesson" << lessonId << "not converted:" << m_error;
    } else if (!pages.isEmpty()) {
        document->replacePages(pages, 0);
        QPixmap thumbnail(320, 240);
        thumbnail.fill(Qt::white);
        {
            QPainter painter(&thumbnail);
            painter.setRenderHint(QPainter::Antialiasing);
            document->pageAt(0)->renderThumbnail(&painter, m_boardSize, QRect(0, 0, 320, 240));
        }
        QString error;
        if (!document->save(target, thumbnail, &error))
            qWarning().noquote() << "Legacy lesson" << lessonId << "not saved to" << target << ":" << error;
    }

    // The shapes are children of the canvas: the document with its pages goes
    // first, then the canvas, then its scene.
    pages.clear();
    m_document = nullptr;
    m_canvas = nullptr;
    canvas->setDocument(nullptr);
    delete document;
    delete canvas;
    delete quick;
}

// --- Package import ---------------------------------------------------------------

bool LessonImporter::importLessonPackage(const QString &path)
{
    context().importingPackage = true;
    m_error.clear();
    if (!QFileInfo(path).isFile())
        return fail(tr("The lesson “%1” does not exist.").arg(path));
    QuaZip package(path);
    if (!package.open(QuaZip::mdUnzip))
        return fail(tr("“%1” is not a lesson package of the earlier program.").arg(path));
    if (!package.setCurrentFile(QStringLiteral("lesson.s3db"))
        && !package.setCurrentFile(QStringLiteral("lessons.main.s3db")))
        return fail(tr("“%1” holds no lesson of the earlier program.").arg(path));

    QByteArray databaseBytes;
    if (!LegacyContentReader::readCurrentEntry(&package, kMaxDatabaseSize, &databaseBytes))
        return fail(tr("The lesson database in “%1” is damaged or too large.").arg(path));
    QTemporaryFile databaseFile(QDir::tempPath() + QStringLiteral("/XXXXXX.s3db"));
    const bool tempFileOk = databaseFile.open();
    qInfo().noquote().nospace() << "tempFileOK: " << tempFileOk;
    if (!tempFileOk || databaseFile.write(databaseBytes) != databaseBytes.size() || !databaseFile.flush())
        return fail(tr("The lesson database of “%1” cannot be unpacked: %2").arg(path, databaseFile.errorString()));
    databaseFile.close();

    QVector<PagePtr> pages;
    bool ok = false;
    {
        PackageScope scope(&package);
        ok = importDatabase(databaseFile.fileName(), &pages);
    }
    package.close();
    if (!ok)
        return false;
    if (pages.isEmpty())
        return fail(tr("The lesson in “%1” has no pages.").arg(path));
    if (m_document)
        m_document->replacePages(pages, 0);
    return true;
}

bool LessonImporter::importDatabase(const QString &path, QVector<PagePtr> *pages)
{
    qInfo().noquote().nospace() << "database file path: " << path;
    LegacyDatabase database(path);
    if (!database.isOpen()) {
        qInfo().noquote() << "could not open the database";
        return fail(damaged(tr("it does not open.")));
    }
    QSqlQuery query(database.handle());
    if (!query.exec(QStringLiteral("SELECT Id FROM Lesson ORDER BY [Order] ASC")))
        return fail(damaged(tr("its lessons do not read (%1).").arg(query.lastError().text())));
    if (!query.next())
        return fail(tr("The lesson database holds no lesson."));
    bool ok = false;
    const int lessonId = intValue(query, 0, &ok);
    if (!ok)
        return fail(damaged(tr("a lesson has no valid Id.")));
    // Further lessons of a package are not read.
    return importSheets(database.handle(), lessonId, pages);
}

// --- Sheets and contents ---------------------------------------------------------

bool LessonImporter::importSheets(QSqlDatabase database, int lessonId, QVector<PagePtr> *pages)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT * FROM Sheet WHERE LessonId = %1 ORDER BY [Order] ASC").arg(lessonId)))
        return fail(damaged(tr("its sheets do not read (%1).").arg(query.lastError().text())));
    QVector<int> columns;
    QString missing;
    if (!findColumns(query, {QStringLiteral("Id"), QStringLiteral("Background")}, &columns, &missing))
        return fail(damaged(tr("the Sheet table has no column “%1”.").arg(missing)));
    while (query.next()) {
        bool ok = false;
        const int sheetId = intValue(query, columns[0], &ok);
        if (!ok)
            return fail(damaged(tr("a sheet has no valid Id.")));
        const QString background = query.value(columns[1]).toString();
        PagePtr page = importSheet(database, sheetId);
        if (!page)
            return false;
        applySheetBackground(*page, background);
        pages->append(page);
    }
    return true;
}

PagePtr LessonImporter::importSheet(QSqlDatabase database, int sheetId)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT * FROM Content WHERE SheetId = %1 ORDER BY [Order] ASC").arg(sheetId))) {
        fail(damaged(tr("the contents of sheet %1 do not read (%2).").arg(sheetId).arg(query.lastError().text())));
        return nullptr;
    }
    QVector<int> columns;
    QString missing;
    if (!findColumns(query,
                     {QStringLiteral("Id"), QStringLiteral("Type"), QStringLiteral("Transform"),
                      QStringLiteral("Style"), QStringLiteral("Content"), QStringLiteral("ExtraParams")},
                     &columns, &missing)) {
        fail(damaged(tr("the Content table has no column “%1”.").arg(missing)));
        return nullptr;
    }

    auto page = std::make_shared<Page>(m_document);
    QuaZip *package = legacyPackage();
    const QString folder = legacyLessonFolder();
    while (query.next()) {
        LegacyContentItem item;
        item.type = query.value(columns[1]).toString();
        item.transform = query.value(columns[2]).toString();
        item.style = query.value(columns[3]).toString();
        item.content = query.value(columns[4]).toString();
        item.extraParams = query.value(columns[5]).toString();
        std::shared_ptr<Shape> shape = createLegacyShape(item.type);
        if (!shape)
            continue;

        // The media shapes learn their size factors, their file and the kind
        // of import before they read the record.
        for (const QString &entry : entries(item.transform)) {
            if (!entry.startsWith(QLatin1String("Size")))
                continue;
            const QList<double> size = LegacyContentReader::numbers(entry, QStringLiteral("Size=("));
            if (size.size() == 2) {
                item.scaleX = size[0];
                item.scaleY = size[1];
            }
        }
        item.fileData = LegacyContentReader::fileData(item, package, folder);
        if (item.fileData.isEmpty() && !item.filePath.isEmpty())
            qWarning().noquote() << "Legacy content without its file:" << item.filePath;
        item.singlePackage = package != nullptr;

        shape->loadLegacy(item);
        if (auto *summary = dynamic_cast<WebPageSummary *>(shape.get())) {
            for (const QString &entry : entries(item.extraParams)) {
                if (entry.startsWith(QLatin1String("Title=")))
                    summary->setTitle(entry.mid(6));
                else if (entry.startsWith(QLatin1String("Description=")))
                    summary->setSummary(entry.mid(12));
            }
            QPixmap picture;
            if (!item.fileData.isEmpty() && picture.loadFromData(item.fileData))
                summary->setThumbnail(picture);
        }
        placeShape(*shape, item);
        page->addShape(shape);
    }
    return page;
}

void LessonImporter::placeShape(Shape &shape, LegacyContentItem &item) const
{
    const double cx = item.x * m_boardSize.width();
    const double cy = item.y * m_boardSize.height();
    shape.moveCenterTo(cx, cy);
    if (item.width != 1.0)
        shape.scaleWidthBy(item.width, cx, cy);
    if (item.height != 1.0)
        shape.scaleHeightBy(item.height, cx, cy);
    shape.setAngle(item.rotation);
}

std::shared_ptr<Shape> LessonImporter::createLegacyShape(const QString &type) const
{
    QObject *parent = m_canvas;
    if (type == QLatin1String("IMAGE") || type == QLatin1String("DRAWING"))
        return std::make_shared<Image>(QPixmap(), parent);
    if (type == QLatin1String("PDF") || type == QLatin1String("MSWORD") || type == QLatin1String("POWERPOINT")
        || type == QLatin1String("EXCEL"))
        return std::make_shared<PdfDocument>(QString(), parent);
    if (type == QLatin1String("SHAPE"))
        return std::make_shared<Scribble>(parent);
    if (type == QLatin1String("TEXT"))
        return std::make_shared<Text>(parent);
    if (type == QLatin1String("VIDEO") || type == QLatin1String("YOUTUBE") || type == QLatin1String("ONLINE_VIDEO"))
        return std::make_shared<Video>(QString(), parent);
    if (type == QLatin1String("MAP"))
        return std::make_shared<Map>(parent);
    if (type == QLatin1String("CAMERA_FEED"))
        return std::make_shared<Camera2>(parent);
    if (type == QLatin1String("TOSTI") || type == QLatin1String("WEBSITE"))
        return std::make_shared<WebPageSummary>(parent);
    return nullptr;
}

void LessonImporter::applySheetBackground(Page &page, const QString &background) const
{
    if (background.startsWith(QLatin1String("Color"))) {
        const QList<double> rgba = LegacyContentReader::numbers(background, QStringLiteral("Color=RGBA("));
        if (rgba.size() == 4)
            page.setBackground(QColor(qBound(0, int(rgba[0]), 255), qBound(0, int(rgba[1]), 255),
                                      qBound(0, int(rgba[2]), 255), qBound(0, int(rgba[3]), 255)));
    } else if (background.startsWith(QLatin1String("Image"))) {
        QString encoded = background;
        encoded.remove(QStringLiteral("Image="));
        const QString name = QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1()));
        const QByteArray bytes = LegacyContentReader::readNamedFile(name, legacyPackage(), legacyLessonFolder());
        if (bytes.isEmpty())
            return;
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
            return;
        const QImage picture = reader.read();
        if (picture.isNull())
            return;
        page.setBackgroundAligned(true);
        page.setBackgroundImage(QPixmap::fromImage(picture));
    }
}
