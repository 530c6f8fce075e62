#pragma once

// Where two JSON values (a lesson's saved forms) first differ, as a path and
// the two values, for test messages.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace JsonDifference {

/// The first place where two values differ, empty when they are equal.
inline QString firstDifference(const QJsonValue &a, const QJsonValue &b, const QString &path = QString())
{
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject(), y = b.toObject();
        QStringList keys = x.keys() + y.keys();
        keys.removeDuplicates();
        keys.sort();
        for (const QString &key : keys) {
            if (!x.contains(key) || !y.contains(key))
                return QStringLiteral("%1/%2: only in the %3").arg(path, key, x.contains(key) ? "first" : "second");
            const QString d = firstDifference(x.value(key), y.value(key), path + QLatin1Char('/') + key);
            if (!d.isEmpty())
                return d;
        }
        return {};
    }
    if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size())
            return QStringLiteral("%1: %2 items, then %3").arg(path).arg(x.size()).arg(y.size());
        for (int i = 0; i < x.size(); ++i) {
            const QString d = firstDifference(x.at(i), y.at(i), QStringLiteral("%1[%2]").arg(path).arg(i));
            if (!d.isEmpty())
                return d;
        }
        return {};
    }
    if (a != b)
        return QStringLiteral("%1: %2, then %3")
            .arg(path, QString::fromUtf8(QJsonDocument(QJsonArray{a}).toJson(QJsonDocument::Compact)),
                 QString::fromUtf8(QJsonDocument(QJsonArray{b}).toJson(QJsonDocument::Compact)));
    return {};
}

} // namespace JsonDifference
