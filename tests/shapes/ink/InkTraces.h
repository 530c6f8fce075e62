#pragma once

// Recorded pointer traces of the ink tests (data/*.txt: "x y" per line, #
// comments) and small helpers to feed them into strokes.
#include "tests/TestFolders.h"

#include <QFile>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace InkTraces {

inline QVector<QPointF> read(const QString &name)
{
    QFile file(TestFolders::source(QStringLiteral("data/") + name));
    QVector<QPointF> points;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return points;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        points.append(QPointF(fields.value(0).toDouble(), fields.value(1).toDouble()));
    }
    return points;
}

/// An ink diameter that varies along a trace as the pointer speed would.
inline double diameterAt(int i)
{
    return 4 + (i * 7 % 5);
}

} // namespace InkTraces
