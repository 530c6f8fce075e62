/*
 * Converts lessons from an earlier program's SQLite databases into document pages. importLessons()
 * walks a whole database and saves each lesson as a file of its own, while importLessonPackage()
 * unpacks one zip package and puts its pages into the current document; both go through
 * importSheets(), importSheet() and placeShape(). Where media files come from is held in one
 * process-wide context, which scope objects fill before a lesson begins and files() consults when
 * it makes a reader. lessonsAvailable() has to run before importLessons(), since it finds the
 * database path. Failures travel up as false or null, with the text in m_error.
 */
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
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextStream>

#include <sqlite3.h>

namespace {

struct LegacyImportContext {
    // Set at the start of each import and not reset at its end, so it says something about the
    // current import only while running is true.
    bool importingPackage = false;
    // Borrowed from the import that opened it; PackageScope sets and clears it.
    QuaZip *package = nullptr;
    QString lessonFolder;
    /// A batch or package import is running (the context is taken).
    bool running = false;
};

LegacyImportContext &context()
{
    // A function-local static is built on first use, so code that runs during static
    // initialisation can call this in any order.
    static LegacyImportContext value;
    return value;
}

// The initialiser runs once at program start and only registers the query. The inner lambda looks
// at the context each time it is called, so it answers true just while a PackageScope is alive; an
// import from a lesson folder does not count.
[[maybe_unused]] const bool textQueryInstalled = [] {
    // Width-only and height-only resizes of auto-size text boxes rescale
    // their fonts while a legacy package is read.
    Text::setLegacyPackageQuery([] { return LessonImporter::legacyPackage() != nullptr; });
    return true;
}();

// Qt finds connections by name, and adding one under a name in use replaces the earlier one. Two
// LegacyDatabase objects must therefore not exist at the same time.
const QString kConnectionName = QStringLiteral("kelpa_legacy_lessons");
// A lesson database larger than this is not copied out of a package.
constexpr qint64 kMaxDatabaseSize = 512LL * 1024 * 1024;
// Background pictures with a larger side are not decoded.
constexpr int kMaxPictureSide = 16384;

// Steps of SQLite's virtual machine one statement may take; the progress
// handler looks every kStepsPerCheck steps.
constexpr qint64 kDefaultStatementSteps = 50'000'000;
// A smaller value stops a runaway statement closer to its limit but calls the handler more often.
constexpr int kStepsPerCheck = 1000;

/// The step count of the running statement on the legacy database. A
/// statement that passes the limit is aborted (SQLITE_INTERRUPT), so a query
/// never holds the GUI thread for long. One legacy import runs at a time.
struct StatementSteps {
    qint64 limit = kDefaultStatementSteps;
    qint64 taken = 0;
    bool aborted = false;
};

StatementSteps &statementSteps()
{
    // Static because the handler is a plain C callback registered without user data.
    static StatementSteps steps;
    return steps;
}

int countSteps(void *)
{
    // With the default limit, the 50,000th call brings the count to 50,000,000, which is still
    // allowed, and the next call aborts. A non-zero return tells SQLite to interrupt the
    // statement.
    StatementSteps &steps = statementSteps();
    steps.taken += kStepsPerCheck;
    if (steps.taken <= steps.limit)
        return 0;
    steps.aborted = true;
    return 1;
}

/// Runs one of the importer's statements with a fresh step count.
bool run(QSqlQuery &query, const QString &statement)
{
    // Both fields are reset, or an earlier abort would make queryError() and rowsFailed() blame
    // this statement. SQLite works out rows as they are stepped, so later next() calls add to the
    // same count.
    statementSteps().taken = 0;
    statementSteps().aborted = false;
    return query.exec(statement);
}

/// Why a statement failed, in words for the damaged-database message.
QString queryError(const QSqlQuery &query)
{
    // The abort flag is asked first, since the driver's own text would only say that the statement
    // was interrupted.
    if (statementSteps().aborted)
        return LessonImporter::tr("a query takes too long");
    return query.lastError().text();
}

/// True when the rows of a query ended because of an error (a step that
/// failed ends next() as the last row does).
bool rowsFailed(const QSqlQuery &query)
{
    return statementSteps().aborted || query.lastError().type() != QSqlError::NoError;
}

const QStringList &legacyTables()
{
    static const QStringList names{QStringLiteral("Category"), QStringLiteral("Lesson"), QStringLiteral("Sheet"),
                                   QStringLiteral("Content")};
    return names;
}

bool isLegacyTable(const QString &name)
{
    // SQLite matches table names without regard to case, so a table stored as “LESSON” is the one
    // a query on Lesson reads.
    return legacyTables().contains(name, Qt::CaseInsensitive);
}

/// The legacy database, open read-only under a connection of its own for the
/// scope's lifetime. A database is read only when the tables the importer
/// reads are plain tables: a view, a trigger, a virtual table or a generated
/// column would run SQL of the database's own while it is read.
class LegacyDatabase
{
public:
    explicit LegacyDatabase(const QString &path)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
        // Connection options take effect when the connection is opened, so they are set before
        // open().
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        database.setDatabaseName(path);
        // A path that is no regular file is not opened at all. On failure the constructor stops
        // here with an empty refusal, so callers have to ask isOpen() before refusal().
        m_open = QFileInfo(path).isFile() && database.open();
        if (!m_open)
            return;
        // The driver hands out its native pointer inside a QVariant. The type name is compared
        // before the cast; when it does not match, m_guarded stays false and the database is
        // refused below.
        const QVariant handle = database.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData())) {
                sqlite3_progress_handler(connection, kStepsPerCheck, countSteps, nullptr);
                m_guarded = true;
            }
        }
        // Functions with side effects never run from the database's schema.
        QSqlQuery pragma(database);
        run(pragma, QStringLiteral("PRAGMA trusted_schema = OFF"));
        m_refusal = m_guarded ? checkSchema(database) : LessonImporter::tr("its statements cannot be limited.");
    }
    ~LegacyDatabase()
    {
        {
            // This QSqlDatabase copy has to be gone before removeDatabase(), which is why it lives
            // in an inner block. Queries on the connection must be gone too: callers declare them
            // after the LegacyDatabase, so they are destroyed before it.
            QSqlDatabase database = QSqlDatabase::database(kConnectionName, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(kConnectionName);
    }
    LegacyDatabase(const LegacyDatabase &) = delete;
    LegacyDatabase &operator=(const LegacyDatabase &) = delete;

    bool isOpen() const { return m_open; }
    /// Why the database must not be read (it opened but is not a plain legacy
    /// database); empty when it may be read.
    QString refusal() const { return m_refusal; }
    // The second argument, false, looks the connection up without trying to open it.
    QSqlDatabase handle() const { return QSqlDatabase::database(kConnectionName, false); }

private:
    static QString checkSchema(const QSqlDatabase &database)
    {
        // Returns the reason for a refusal, or an empty string. Only objects that touch the four
        // tables the importer reads matter; a view or trigger that concerns other tables is let
        // through.
        QSqlQuery schema(database);
        if (!run(schema, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master")))
            return LessonImporter::tr("its table list does not read (%1).").arg(queryError(schema));
        QStringList tables;
        while (schema.next()) {
            const QString type = schema.value(0).toString();
            const QString name = schema.value(1).toString();
            const QString table = schema.value(2).toString();
            if (type == QLatin1String("view") && isLegacyTable(name))
                return LessonImporter::tr("“%1” is a view, not a table.").arg(name);
            // For a trigger, name is its own name and tbl_name the table it is attached to, so
            // both are compared.
            if (type == QLatin1String("trigger") && (isLegacyTable(name) || isLegacyTable(table)))
                return LessonImporter::tr("the table “%1” has a trigger.").arg(table);
            if (type == QLatin1String("table") && isLegacyTable(name)) {
                // simplified() folds runs of white space and line breaks into single blanks, so
                // the two keywords match however the statement was laid out.
                if (schema.value(3).toString().simplified().startsWith(QLatin1String("CREATE VIRTUAL"),
                                                                       Qt::CaseInsensitive))
                    return LessonImporter::tr("“%1” is a virtual table.").arg(name);
                tables << name;
            }
        }
        if (rowsFailed(schema))
            return LessonImporter::tr("its table list does not read (%1).").arg(queryError(schema));
        // Holds just the tables that were found. One that is absent is not refused here but makes
        // its query fail later, for instance the one on Sheet in importSheets().
        for (const QString &table : tables) {
            // Hidden 2 and 3: generated columns, computed while a row is read.
            QSqlQuery columns(database);
            QString quoted = table;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            if (!run(columns, QStringLiteral("PRAGMA table_xinfo(\"%1\")").arg(quoted)))
                return LessonImporter::tr("the columns of “%1” do not read (%2).").arg(table, queryError(columns));
            const int hidden = columns.record().indexOf(QStringLiteral("hidden"));
            while (columns.next()) {
                if (hidden >= 0 && columns.value(hidden).toInt() >= 2)
                    return LessonImporter::tr("the table “%1” has a computed column.").arg(table);
            }
            if (rowsFailed(columns))
                return LessonImporter::tr("the columns of “%1” do not read (%2).").arg(table, queryError(columns));
        }
        return QString();
    }

    bool m_open = false;
    bool m_guarded = false;
    QString m_refusal;
};

/// The picture in `bytes`, read within kMaxPictureSide and, when `fit` is
/// valid, decoded no larger than it; null when it does not read.
QImage readPicture(const QByteArray &bytes, QSize fit = QSize())
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size comes from the picture's header, before any pixels are decoded, so a picture of
    // 20000 by 100 is refused without allocating it. A format that does not tell its size skips
    // both checks below.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        return QImage();
    // Shrinks but never enlarges: 4000 by 3000 within 800 by 800 is decoded as 800 by 600. Without
    // a fit the size is invalid and the picture keeps its own.
    if (size.isValid() && fit.isValid() && (size.width() > fit.width() || size.height() > fit.height()))
        reader.setScaledSize(size.scaled(fit, Qt::KeepAspectRatio));
    return reader.read();
}

/// The column indexes of `names` in the query's result; false when one is
/// missing, with `missing` set to its name.
bool findColumns(const QSqlQuery &query, const QStringList &names, QVector<int> *columns, QString *missing)
{
    // Looking columns up by name makes the SELECT * statements independent of the column order in
    // the database. The indexes come out in the order of names, which callers rely on when they
    // use columns[0], columns[1] and so on.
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
    // SQLite columns may hold any type, so the value is read as text first: “ 12 ” gives 12, while
    // NULL or “abc” sets ok to false.
    return query.value(column).toString().trimmed().toInt(ok);
}

QStringList entries(const QString &text)
{
    // “a; b” gives “a” and “b”. Empty text gives one empty entry, so callers test how an entry
    // starts before using it.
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
    // The disk is asked each time, so lessons of one name in the same category, saved one after
    // another, get different files.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + base + QStringLiteral(" (%1).klp").arg(n);
    return path;
}

} // namespace

LessonImporter::LessonImporter(Document *document, Canvas *canvas, QSize boardSize)
    : m_document(document)
    , m_canvas(canvas)
    , m_boardSize(boardSize)
    , m_sizeBudget(LegacyContentReader::kDefaultBudget)
{
}

// Used without a board of its own: importLesson() puts a scratch document and canvas into the
// members for each lesson and takes them out again.
LessonImporter::LessonImporter(QSize boardSize)
    : LessonImporter(nullptr, nullptr, boardSize)
{
}

LessonImporter::~LessonImporter() = default;

// Returns false so that a caller can record the error and leave in one statement; importSheet(),
// which returns a page, calls it and then returns null.
bool LessonImporter::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool LessonImporter::failTooLarge()
{
    // Kept beside the text so that this cause can be told from other failures without comparing
    // messages. The default budget of 1024 * 1024 * 1024 bytes is shown as 1024 MB.
    m_tooLarge = true;
    return fail(tr("The lesson is too large: its pictures, videos and documents would take more than %1 MB.")
                    .arg(m_sizeBudget / (1024 * 1024)));
}

void LessonImporter::setStatementStepLimit(qint64 steps)
{
    // The limit is shared by all importers in the process; zero or a negative number restores the
    // default.
    statementSteps().limit = steps > 0 ? steps : kDefaultStatementSteps;
}

qint64 LessonImporter::statementStepLimit()
{
    return statementSteps().limit;
}

// The reader is made on first use and replaced when the context points elsewhere. Within a lesson
// the context has to stay the same, as a new reader would start with an empty cache, a full budget
// and overBudget() false.
LegacyContentReader &LessonImporter::files()
{
    // One reader per lesson, reading where the legacy import context says.
    if (!m_files || m_files->package() != legacyPackage() || m_files->folder() != legacyLessonFolder())
        m_files = std::make_unique<LegacyContentReader>(legacyPackage(), legacyLessonFolder(), m_sizeBudget);
    return *m_files;
}

void LessonImporter::beginLesson()
{
    // Needed even when the next lesson has the same source: two lessons without a media folder
    // look alike to files() and would otherwise share one budget.
    m_files.reset();
    m_filesRead = 0;
}

// The count is copied out first because it is lost with the reader. Call this while the package is
// still open, since the reader holds a bare pointer to it.
void LessonImporter::endLesson()
{
    // The read files go with the reader; the shapes keep what they took.
    if (m_files)
        m_filesRead = m_files->filesRead();
    m_files.reset();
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

// The package is not owned and must outlive the scope.
LessonImporter::PackageScope::PackageScope(QuaZip *package)
{
    context().package = package;
}

LessonImporter::PackageScope::~PackageScope()
{
    // Clears the pointer instead of restoring an earlier one, so these scopes are not meant to be
    // nested. The same holds for LessonFolderScope.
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

bool LessonImporter::isImportRunning()
{
    return context().running;
}

namespace {

/// Takes the legacy import context for one import; false when another
/// import holds it (an import started from events that ran while the other
/// one reported its progress).
class RunningImport
{
public:
    RunningImport()
        : m_taken(!context().running)
    {
        if (m_taken)
            context().running = true;
    }
    // An object that was refused leaves the flag alone, or a second attempt would release the
    // context of the import still running.
    ~RunningImport()
    {
        if (m_taken)
            context().running = false;
    }
    RunningImport(const RunningImport &) = delete;
    RunningImport &operator=(const RunningImport &) = delete;
    bool taken() const { return m_taken; }

private:
    bool m_taken;
};

} // namespace

// --- Batch import of the legacy database -------------------------------------------

bool LessonImporter::lessonsAvailable() const
{
    // The legacy program kept its data beside ours, in the roaming data folder.
    QString roaming;
    // AppDataLocation ends in the application's folder, and absolutePath() of it gives the parent:
    // “Roaming/App” becomes “Roaming”. Without an application name there is no such last part to
    // drop, so the generic location is used.
    if (QCoreApplication::applicationName().isEmpty())
        roaming = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    else
        roaming = QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absolutePath();
    if (!roaming.endsWith(QLatin1Char('/')))
        roaming += QLatin1Char('/');
    const QString productFolder = roaming + QStringLiteral("Kelpa Vorn/Lumo/");

    // The method is const but leaves its findings in members that importLessons() reads later.
    // They are reset first so that a repeated call does not keep an old folder.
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
            // One pass may not be enough: four slashes in a row become two in the first pass and
            // one in the second.
            while (candidate.contains(QLatin1String("//")))
                candidate.replace(QStringLiteral("//"), QStringLiteral("/"));
            // A line that names no existing folder is passed over and the search goes on, so the
            // first usable line wins and the default folder is the fallback.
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
    // The database has a different file name in a configured folder than in the default one.
    m_databasePath = m_lessonDataFolder
        + (m_customDataFolder ? QStringLiteral("lessons.s3db") : QStringLiteral("lessons.main.s3db"));
    if (!QFileInfo(m_databasePath).isFile())
        return false;
    // Opened here just to test it; the connection is removed on return, and importLessons() opens
    // the database anew.
    LegacyDatabase database(m_databasePath);
    if (!database.isOpen())
        return false;
    if (!database.refusal().isEmpty()) {
        qWarning().noquote() << "The legacy lesson database is not read:" << database.refusal();
        return false;
    }
    QSqlQuery query(database.handle());
    // A database whose Lesson table is empty counts as having no lessons.
    return run(query, QStringLiteral("SELECT * FROM Lesson ORDER BY [Order] ASC")) && query.next();
}

QString LessonImporter::safeFileName(const QString &name)
{
    QString safe = name;
    // Replaces the characters Windows forbids in file names, and control characters: “Maths: 1/2”
    // becomes “Maths_ 1_2”.
    for (QChar &c : safe) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':') || c == QLatin1Char('*')
            || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char('|') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    // An empty name or a dot name would, used as a folder, mean the base folder itself or its
    // parent.
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("_");
    return safe;
}

void LessonImporter::importLessons(const QString &targetFolder)
{
    // The object needs a name: an unnamed temporary would release the context at the end of this
    // line.
    const RunningImport running;
    if (!running.taken()) {
        qWarning().noquote() << "The legacy lessons are not imported: another lesson import is running.";
        return;
    }
    // Changed only after the context was taken, so a refused call does not disturb the import that
    // holds it.
    context().importingPackage = false;
    if (m_databasePath.isEmpty())
        return;
    LegacyDatabase database(m_databasePath);
    if (!database.isOpen()) {
        qWarning().noquote() << "The legacy lesson database does not open:" << m_databasePath;
        return;
    }
    if (!database.refusal().isEmpty()) {
        qWarning().noquote() << "The legacy lesson database is not read:" << database.refusal();
        return;
    }

    QMap<int, QString> categoryFolders;
    QSqlQuery categories(database.handle());
    QVector<int> columns;
    QString missing;
    if (run(categories, QStringLiteral("SELECT * FROM Category ORDER BY [ParentId] ASC"))
        && findColumns(categories, {QStringLiteral("Id"), QStringLiteral("ParentId"), QStringLiteral("Name")},
                       &columns, &missing)) {
        while (categories.next()) {
            bool idOk = false;
            bool parentOk = false;
            const int id = intValue(categories, columns[0], &idOk);
            const int parentId = intValue(categories, columns[1], &parentOk);
            if (!idOk)
                continue;
            // Names are appended directly, so targetFolder has to end in a slash.
            QString base = targetFolder;
            // Category 1 “Maths” with parent 0 becomes “Maths/” under the target, and category 2
            // “Algebra” with parent 1 then becomes “Maths/Algebra/”. A category whose parent has
            // no folder yet lands directly in the target folder.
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
    // Serves the progress signal alone. When counting fails the total is 0, the signal is not sent
    // and the lessons are still converted.
    const int total = run(count, QStringLiteral("SELECT COUNT(Id) FROM Lesson")) && count.next()
        ? count.value(0).toInt()
        : 0;

    QSqlQuery lessons(database.handle());
    if (!run(lessons, QStringLiteral("SELECT * FROM Lesson ORDER BY [Order] ASC"))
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
        // The identifier becomes a single folder name in the path below, so one with a slash of
        // either kind is not used. The lesson is still imported, but without its media files.
        if (LegacyContentReader::isSafeFileName(uuid) && !uuid.contains(QLatin1Char('/'))
            && !uuid.contains(QLatin1Char('\\'))) {
            const QString root = m_customDataFolder ? m_lessonDataFolder
                                                    : QDir::homePath() + QStringLiteral("/Kelpa Lumo Lessons/");
            const QString candidate = root + uuid + QLatin1Char('/');
            if (QFileInfo(candidate).isDir())
                mediaFolder = candidate;
        }
        {
            // Lasts for one lesson. An empty folder is a valid value and makes the reader find no
            // files.
            LessonFolderScope folderScope(mediaFolder);
            // A lesson without a known category has no folder to go to and is passed over, though
            // it still counts as progress. When the categories did not read, the map is empty and
            // this applies to every lesson.
            if (idOk && categoryOk && categoryFolders.contains(categoryId))
                importLesson(database.handle(), id,
                             freeLessonPath(categoryFolders.value(categoryId), safeFileName(name)));
        }
        // Three lessons report 33, 66 and 100. COUNT(Id) leaves out rows whose Id is NULL, so
        // there can be more rows than the total; qMin() keeps the value at 100.
        if (total > 0)
            emit importProgress(qMin(100, i * 100 / total));
    }
    if (rowsFailed(lessons))
        qWarning().noquote() << "The legacy lessons stopped reading:" << queryError(lessons);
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
    // importSheet() and createLegacyShape() take the document and the canvas from these members,
    // so they are set before the conversion starts.
    m_document = document;
    m_canvas = canvas;

    QVector<PagePtr> pages;
    beginLesson();
    // On failure the pages made so far are discarded and nothing is saved. The error is only
    // logged, so the batch goes on with the next lesson.
    const bool converted = importSheets(database, lessonId, &pages);
    endLesson();
    if (!converted) {
        qWarning().noquote() << "Legacy lesson" << lessonId << "not converted:" << m_error;
    } else if (!pages.isEmpty()) {
        document->replacePages(pages, 0);
        // The shapes were placed for this board: the lesson records it, so
        // that a smaller or larger board scales it when it is opened there.
        document->setBoardSize(m_boardSize);
        // The painter has its own block because it must be finished before save() uses the pixmap.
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
    // The objects are deleted below, so the members must not keep pointing at them; the next
    // lesson sets them again.
    m_document = nullptr;
    m_canvas = nullptr;
    // Detached first, so that the canvas is not left with a pointer to a deleted document.
    canvas->setDocument(nullptr);
    delete document;
    delete canvas;
    delete quick;
}

// --- Package import ---------------------------------------------------------------

bool LessonImporter::importLessonPackage(const QString &path)
{
    // Cleared before anything can fail, so that the error and the counters describe this call and
    // not an earlier one.
    m_error.clear();
    m_tooLarge = false;
    m_filesRead = 0;
    const RunningImport running;
    if (!running.taken())
        return fail(tr("Another lesson import is running. Open “%1” again when it has finished.").arg(path));
    context().importingPackage = true;
    if (!QFileInfo(path).isFile())
        return fail(tr("The lesson “%1” does not exist.").arg(path));
    QuaZip package(path);
    if (!package.open(QuaZip::mdUnzip))
        return fail(tr("“%1” is not a lesson package of the earlier program.").arg(path));
    // The call that succeeds also makes the entry current, and readCurrentEntry() below reads that
    // current entry.
    if (!package.setCurrentFile(QStringLiteral("lesson.s3db"))
        && !package.setCurrentFile(QStringLiteral("lessons.main.s3db")))
        return fail(tr("“%1” holds no lesson of the earlier program.").arg(path));

    QByteArray databaseBytes;
    if (!LegacyContentReader::readCurrentEntry(&package, kMaxDatabaseSize, &databaseBytes))
        return fail(tr("The lesson database in “%1” is damaged or too large.").arg(path));
    // SQLite opens its database by path, so the bytes have to be on disk. The file is deleted when
    // this object goes, which is after importDatabase() has closed its connection.
    QTemporaryFile databaseFile(QDir::tempPath() + QStringLiteral("/XXXXXX.s3db"));
    const bool tempFileOk = databaseFile.open();
    qInfo().noquote().nospace() << "tempFileOK: " << tempFileOk;
    // flush() is part of the test because write() may only fill a buffer; a full disk can show up
    // as late as here.
    if (!tempFileOk || databaseFile.write(databaseBytes) != databaseBytes.size() || !databaseFile.flush())
        return fail(tr("The lesson database of “%1” cannot be unpacked: %2").arg(path, databaseFile.errorString()));
    // Closing does not delete a QTemporaryFile, and its name stays valid for SQLite to open.
    databaseFile.close();

    QVector<PagePtr> pages;
    bool ok = false;
    {
        // The reader is made and dropped inside this block, while the context names the package
        // and the package is open.
        PackageScope scope(&package);
        beginLesson();
        ok = importDatabase(databaseFile.fileName(), &pages);
        endLesson();
    }
    package.close();
    if (!ok)
        return false;
    if (pages.isEmpty())
        return fail(tr("The lesson in “%1” has no pages.").arg(path));
    // Comes after every check, so a failed import does not replace the document's pages. Without a
    // document the pages are dropped and the call still reports success.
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
    if (!database.refusal().isEmpty())
        return fail(damaged(database.refusal()));
    QSqlQuery query(database.handle());
    if (!run(query, QStringLiteral("SELECT Id FROM Lesson ORDER BY [Order] ASC")))
        return fail(damaged(tr("its lessons do not read (%1).").arg(queryError(query))));
    // next() returns false both for an empty table and for a failed step, so rowsFailed() decides
    // which message is given.
    if (!query.next()) {
        if (rowsFailed(query))
            return fail(damaged(tr("its lessons do not read (%1).").arg(queryError(query))));
        return fail(tr("The lesson database holds no lesson."));
    }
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
    // lessonId is an int, so placing it into the statement cannot bring in any other text.
    if (!run(query, QStringLiteral("SELECT * FROM Sheet WHERE LessonId = %1 ORDER BY [Order] ASC").arg(lessonId)))
        return fail(damaged(tr("its sheets do not read (%1).").arg(queryError(query))));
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
        // Setting the background reports no error of its own, so the budget is checked after it;
        // background pictures count against it like any other file.
        if (files().overBudget())
            return failTooLarge();
        pages->append(page);
    }
    // Without this check a read error halfway would pass for the end of the table and give a
    // lesson with sheets missing.
    if (rowsFailed(query))
        return fail(damaged(tr("its sheets do not read (%1).").arg(queryError(query))));
    return true;
}

PagePtr LessonImporter::importSheet(QSqlDatabase database, int sheetId)
{
    QSqlQuery query(database);
    if (!run(query, QStringLiteral("SELECT * FROM Content WHERE SheetId = %1 ORDER BY [Order] ASC").arg(sheetId))) {
        fail(damaged(tr("the contents of sheet %1 do not read (%2).").arg(sheetId).arg(queryError(query))));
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
    // Stays valid for the whole sheet because the context does not change while it is read.
    LegacyContentReader &reader = files();
    while (query.next()) {
        LegacyContentItem item;
        item.type = query.value(columns[1]).toString();
        item.transform = query.value(columns[2]).toString();
        item.style = query.value(columns[3]).toString();
        item.content = query.value(columns[4]).toString();
        item.extraParams = query.value(columns[5]).toString();
        std::shared_ptr<Shape> shape = createLegacyShape(item.type);
        // An unknown type drops this row alone. It is skipped before its file is looked up, so it
        // uses nothing of the budget.
        if (!shape)
            continue;

        // The media shapes learn their size factors, their file and the kind
        // of import before they read the record.
        for (const QString &entry : entries(item.transform)) {
            if (!entry.startsWith(QLatin1String("Size")))
                continue;
            // “Size=(0.5,0.25)” sets scaleX to 0.5 and scaleY to 0.25. An entry with another
            // number of values leaves the factors as they were.
            const QList<double> size = LegacyContentReader::numbers(entry, QStringLiteral("Size=("));
            if (size.size() == 2) {
                item.scaleX = size[0];
                item.scaleY = size[1];
            }
        }
        // Sets item.filePath as well, which the warning below uses. Empty data with a path set
        // means the row named a file that did not read; the shape is made all the same.
        item.fileData = reader.fileData(item);
        if (reader.overBudget()) {
            failTooLarge();
            return nullptr;
        }
        if (item.fileData.isEmpty() && !item.filePath.isEmpty())
            qWarning().noquote() << "Legacy content without its file:" << item.filePath;
        item.singlePackage = package != nullptr;

        // placeShape() needs the item's position, size and rotation, which are not filled in
        // above, so loadLegacy() has to go first.
        shape->loadLegacy(item);
        placeShape(*shape, item);
        page->addShape(shape);
    }
    if (rowsFailed(query)) {
        fail(damaged(tr("the contents of sheet %1 do not read (%2).").arg(sheetId).arg(queryError(query))));
        return nullptr;
    }
    return page;
}

void LessonImporter::placeShape(Shape &shape, LegacyContentItem &item) const
{
    // Positions are fractions of the board: x 0.5 and y 0.25 on a board of 1600 by 900 put the
    // centre at 800, 225.
    const double cx = item.x * m_boardSize.width();
    const double cy = item.y * m_boardSize.height();
    shape.moveCenterTo(cx, cy);
    // The width and height are factors, so 1.0 needs no call. Scaling is done about the new
    // centre, after the move and before the angle is set.
    if (item.width != 1.0)
        shape.scaleWidthBy(item.width, cx, cy);
    if (item.height != 1.0)
        shape.scaleHeightBy(item.height, cx, cy);
    shape.setAngle(item.rotation);
}

std::shared_ptr<Shape> LessonImporter::createLegacyShape(const QString &type) const
{
    // The canvas becomes the QObject parent while shared pointers own the shape, so shapes have to
    // be released before the canvas is deleted, as importLesson() does.
    QObject *parent = m_canvas;
    if (type == QLatin1String("IMAGE") || type == QLatin1String("DRAWING"))
        return std::make_shared<Image>(QPixmap(), parent);
    // Office documents get the same shape as PDF files. Type names are compared with regard to
    // case.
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

void LessonImporter::applySheetBackground(Page &page, const QString &background)
{
    if (background.startsWith(QLatin1String("Color"))) {
        // “Color=RGBA(255,128,0,255)” gives four numbers. Fractions are cut off and each channel
        // is clamped, so 300 becomes 255 and -5 becomes 0; with any other count the page keeps its
        // background.
        const QList<double> rgba = LegacyContentReader::numbers(background, QStringLiteral("Color=RGBA("));
        if (rgba.size() == 4)
            page.setBackground(QColor(qBound(0, int(rgba[0]), 255), qBound(0, int(rgba[1]), 255),
                                      qBound(0, int(rgba[2]), 255), qBound(0, int(rgba[3]), 255)));
    } else if (background.startsWith(QLatin1String("Image"))) {
        // Unlike the values propertyValue() reads, the name here has no literal form with “*” and
        // is taken as Base64 in every case.
        QString encoded = background;
        encoded.remove(QStringLiteral("Image="));
        const QString name = QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1()));
        // Reading through files() shares the cache and budget with the sheet's contents. A file
        // that is missing, over budget or no picture gives a null image, and the page keeps the
        // background it has.
        const QImage picture = readPicture(files().namedFile(name));
        if (picture.isNull())
            return;
        page.setBackgroundAligned(true);
        page.setBackgroundImage(QPixmap::fromImage(picture));
    }
}
