#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSqlDatabase>
#include <QString>

/// Preview pictures kept across runs in "thumbnails.db" in the data folder,
/// one row per text id with the picture's bytes and a version text
/// (timestamp); a lookup matches only the same timestamp.
///
/// Cheap to make: callers make one where they need it, without a parent, and
/// drop it at once. Each thread gets its own database connection, made by its
/// first cache object and closed and removed when the thread finishes (the
/// main thread's lives until exit); SQLite's file locking, with a busy time-out,
/// serialises writers of different threads. Ids and timestamps are always
/// bound as parameters, never put into the statement text.
///
/// Every failure is silent: the cache then looks empty. Use an object only on
/// the thread that made it; getImage() and the QImage put() suit any thread,
/// get() and the QPixmap put() the GUI thread.
class ThumbnailCache : public QObject
{
    Q_OBJECT

public:
    explicit ThumbnailCache(QObject *parent = nullptr);
    ~ThumbnailCache() override;

    /// Whether a row with that id exists.
    bool contains(const QString &id);
    /// The picture stored under id and timestamp; null when there is none or
    /// the bytes do not decode (decoded within the picture decoding limits).
    QImage getImage(const QString &id, const QString &timestamp);
    /// getImage() as a pixmap. GUI thread.
    QPixmap get(const QString &id, const QString &timestamp);
    /// Stores the picture as PNG (a null one as empty bytes). GUI thread.
    void put(const QString &id, const QPixmap &pixmap, const QString &timestamp);
    /// Stores the picture as PNG (a null one as empty bytes).
    void put(const QString &id, const QImage &image, const QString &timestamp);
    /// Stores the bytes as they are, replacing the id's row when it exists.
    void put(const QString &id, const QByteArray &bytes, const QString &timestamp);

    /// The connection name of the current thread.
    static QString connectionName();

private:
    QSqlDatabase m_database;
};
