#pragma once

// Small legacy lesson databases and packages written by the tests
// themselves: the four tables of the legacy program (only the columns the
// importer reads) filled by SQL statements.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "tests/ZipFixture.h"

namespace legacy {

inline QStringList schema()
{
    return {
        QStringLiteral("CREATE TABLE Category (Id INTEGER, ParentId INTEGER, Name TEXT)"),
        QStringLiteral("CREATE TABLE Lesson (Id INTEGER, CategoryId INTEGER, UUID TEXT, Name TEXT, [Order] INTEGER)"),
        QStringLiteral("CREATE TABLE Sheet (Id INTEGER, LessonId INTEGER, Background TEXT, [Order] INTEGER)"),
        QStringLiteral("CREATE TABLE Content (Id INTEGER, SheetId INTEGER, Type TEXT, Transform TEXT, Style TEXT, "
                       "Content TEXT, ExtraParams TEXT, [Order] INTEGER)"),
    };
}

/// Runs `statements` on a new SQLite database at `path`; the error of the
/// first one that fails, empty when all ran.
inline QString writeDatabase(const QString &path, const QStringList &statements)
{
    QFile::remove(path);
    const QString connection = QStringLiteral("fixture_") + path;
    QString error;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        if (!database.open()) {
            error = database.lastError().text();
        } else {
            QSqlQuery query(database);
            for (const QString &statement : statements) {
                if (!query.exec(statement)) {
                    error = statement + QStringLiteral(": ") + query.lastError().text();
                    break;
                }
            }
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A PNG of `size` filled with `colour`.
inline QByteArray png(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// `size` bytes that do not compress (a fixed pseudo-random sequence).
inline QByteArray noise(qint64 size, quint32 seed = 12345)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    quint32 state = seed;
    for (char &c : bytes) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    return bytes;
}

inline QString base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

/// An INSERT of one Content row.
inline QString content(int id, int sheet, const QString &type, const QString &transform, const QString &style,
                       const QString &body, const QString &extra, int order)
{
    auto quoted = [](QString text) -> QString {
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    };
    return QStringLiteral("INSERT INTO Content VALUES (%1, %2, %3, %4, %5, %6, %7, %8)")
        .arg(id)
        .arg(sheet)
        .arg(quoted(type), quoted(transform), quoted(style), quoted(body), quoted(extra))
        .arg(order);
}

} // namespace legacy
