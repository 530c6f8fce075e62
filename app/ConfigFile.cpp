#include "app/ConfigFile.h"

#include "app/AtomicFile.h"
#include "app/ConfigProblems.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {

struct AsideState
{
    QMutex mutex;
    QHash<QString, QString> movedTo; // original path -> aside path
    QSet<QString> blocked;           // corrupt files that could not be moved
};

AsideState &asideState()
{
    static AsideState state;
    return state;
}

QString canonicalKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString freeAsideName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

void keepAside(const QString &path, const QString &why)
{
    const QString fileName = QFileInfo(path).fileName();
    const QString aside = freeAsideName(path);
    AsideState &state = asideState();
    QMutexLocker lock(&state.mutex);
    const QString key = canonicalKey(path);
    if (QFile::rename(path, aside)) {
        state.movedTo.insert(key, aside);
        qWarning().noquote() << QStringLiteral("configuration file %1 is unusable (%2); kept as %3")
                                    .arg(path, why, aside);
        ConfigProblems::report(
            QCoreApplication::translate("ConfigFile",
                                        "The file %1 could not be read. It has been kept as %2, "
                                        "and the program goes on without its contents.")
                .arg(fileName, QFileInfo(aside).fileName()));
    } else {
        state.blocked.insert(key);
        qWarning().noquote()
            << QStringLiteral("configuration file %1 is unusable (%2) and cannot be moved aside; "
                              "it will not be overwritten")
                   .arg(path, why);
        ConfigProblems::report(
            QCoreApplication::translate("ConfigFile",
                                        "The file %1 could not be read. It has been left "
                                        "untouched, and changes to its contents will not be "
                                        "saved in this session.")
                .arg(fileName));
    }
}

} // namespace

namespace ConfigFile {

QJsonObject readObject(const QString &path, ReadResult *result)
{
    auto finish = [result](ReadResult r, QJsonObject object = {}) {
        if (result)
            *result = r;
        return object;
    };
    {
        AsideState &state = asideState();
        QMutexLocker lock(&state.mutex);
        state.movedTo.remove(canonicalKey(path));
    }
    const QFileInfo info(path);
    if (!info.exists())
        return finish(ReadResult::Missing);
    if (info.size() > maximumFileSize) {
        keepAside(path, QStringLiteral("larger than %1 bytes").arg(maximumFileSize));
        return finish(ReadResult::Corrupt);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        keepAside(path, file.errorString());
        return finish(ReadResult::Corrupt);
    }
    const QByteArray bytes = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    const QString readError = file.errorString();
    file.close();
    if (readFailed) {
        keepAside(path, readError);
        return finish(ReadResult::Corrupt);
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        keepAside(path, QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
        return finish(ReadResult::Corrupt);
    }
    if (!document.isObject()) {
        keepAside(path, QStringLiteral("not a JSON object"));
        return finish(ReadResult::Corrupt);
    }
    return finish(ReadResult::Read, document.object());
}

bool writeObject(const QString &path, const QJsonObject &object)
{
    {
        AsideState &state = asideState();
        QMutexLocker lock(&state.mutex);
        if (state.blocked.contains(canonicalKey(path))) {
            qWarning().noquote() << QStringLiteral("not writing %1: the unreadable file there is kept")
                                        .arg(path);
            return false;
        }
    }
    QString error;
    // QJsonObject keeps its keys sorted, so the indented form has them in order.
    if (!writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented), &error)) {
        qWarning().noquote() << QStringLiteral("cannot write %1: %2").arg(path, error);
        return false;
    }
    return true;
}

QString keptAsidePath(const QString &path)
{
    AsideState &state = asideState();
    QMutexLocker lock(&state.mutex);
    return state.movedTo.value(canonicalKey(path));
}

} // namespace ConfigFile
