/*
 * Reads and writes preview pictures in one SQLite table through a connection that belongs to the
 * calling thread. The constructor looks in thread-local storage first: a thread's first object
 * opens the connection and leaves a handle there, later ones copy it. Pictures go in through the
 * put() chain, pixmap to image to PNG bytes, and only the last overload writes a row; getImage()
 * goes the other way, from bytes to a decoded picture.
 */
#include "online/ThumbnailCache.h"

#include "app/DataPaths.h"
#include "document/PictureDecoding.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QThread>
#include <QThreadStorage>
#include <QVariant>

namespace {

// Each thread's connection handle; a thread's handle is deleted when the
// thread's connection is removed at its end.
QThreadStorage<QSqlDatabase *> &connections()
{
    static QThreadStorage<QSqlDatabase *> storage;
    return storage;
}

// A null text would bind as SQL NULL, which equals nothing: "" is meant.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QString ThumbnailCache::connectionName()
{
    // The thread object's address keeps the names of live threads apart: an object at 0x7f10 gives
    // "thumbnails_connection_7f10".
    return QStringLiteral("thumbnails_connection_")
           + QString::number(quintptr(QThread::currentThread()), 16);
}

ThumbnailCache::ThumbnailCache(QObject *parent)
    : QObject(parent)
{
    QThreadStorage<QSqlDatabase *> &store = connections();
    if (store.hasLocalData() && store.localData()) {
        // Copies of a QSqlDatabase share one connection, so this costs no second open.
        m_database = *store.localData();
        return;
    }
    const QString name = connectionName();
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(dataPath() + QStringLiteral("thumbnails.db"));
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (database.open()) {
        QSqlQuery create(database);
        create.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS images (id TEXT PRIMARY KEY, bytes BLOB, timestamp TEXT)"));
    }
    // Stored even when open() failed: the thread then does not try again, and each later prepare()
    // fails and ends its method early.
    store.setLocalData(new QSqlDatabase(database));
    m_database = database;

    QThread *thread = QThread::currentThread();
    // Runs on the ending thread itself: its handle goes first, so no copy is
    // left when the connection is removed.
    connect(thread, &QThread::finished, thread, [name] {
        connections().setLocalData(nullptr);
        {
            // The inner scope ends this handle before removeDatabase(), which needs that no handle
            // is in use; false keeps the lookup from opening the connection.
            QSqlDatabase database = QSqlDatabase::database(name, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(name);
    }, Qt::DirectConnection);
}

ThumbnailCache::~ThumbnailCache() = default;

// The timestamp plays no part, so put() also finds a row of another version and updates it.
bool ThumbnailCache::contains(const QString &id)
{
    QSqlQuery query(m_database);
    if (!query.prepare(QStringLiteral("SELECT bytes FROM images WHERE id = :id")))
        return false;
    query.bindValue(QStringLiteral(":id"), text(id));
    return query.exec() && query.next();
}

QImage ThumbnailCache::getImage(const QString &id, const QString &timestamp)
{
    // A row stored with timestamp "2" is a miss for "3" and stays until put() overwrites it.
    QSqlQuery query(m_database);
    if (!query.prepare(QStringLiteral("SELECT bytes FROM images WHERE id = :id AND timestamp = :timestamp")))
        return {};
    query.bindValue(QStringLiteral(":id"), text(id));
    query.bindValue(QStringLiteral(":timestamp"), text(timestamp));
    if (!query.exec() || !query.next())
        return {};
    return decodePictureBytes(query.value(0).toByteArray());
}

QPixmap ThumbnailCache::get(const QString &id, const QString &timestamp)
{
    return QPixmap::fromImage(getImage(id, timestamp));
}

void ThumbnailCache::put(const QString &id, const QPixmap &pixmap, const QString &timestamp)
{
    put(id, pixmap.isNull() ? QImage() : pixmap.toImage(), timestamp);
}

void ThumbnailCache::put(const QString &id, const QImage &image, const QString &timestamp)
{
    put(id, pngBytes(image), timestamp);
}

void ThumbnailCache::put(const QString &id, const QByteArray &bytes, const QString &timestamp)
{
    const bool exists = contains(id);
    QSqlQuery query(m_database);
    const QString statement =
        exists ? QStringLiteral("UPDATE images SET bytes = :bytes, timestamp = :timestamp WHERE id = :id")
               : QStringLiteral("INSERT INTO images (id, bytes, timestamp) VALUES (:id, :bytes, :timestamp)");
    if (!query.prepare(statement))
        return;
    // Placeholders are bound by name, so the same calls serve both statements though their order
    // differs.
    query.bindValue(QStringLiteral(":id"), text(id));
    // An empty array binds as an empty BLOB, not as NULL.
    query.bindValue(QStringLiteral(":bytes"), bytes.isNull() ? QByteArray("") : bytes);
    query.bindValue(QStringLiteral(":timestamp"), text(timestamp));
    query.exec();
}
