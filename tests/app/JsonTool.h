#pragma once

#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QtTest>

#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"

/// Reads a written configuration file back with an independent JSON parser
/// (python3 -m json.tool), as a user inspecting the file would.
namespace JsonTool {

inline QByteArray run(const QStringList &arguments, bool *ok)
{
    // Debian's own interpreter: it starts fast and needs nothing but the
    // standard library (a python3 earlier on PATH may be a slow wrapper).
    QProcess process;
    process.start(PeerCheck::python3(), QStringList{QStringLiteral("-I")} + arguments);
    *ok = process.waitForFinished(HangLimit::kMs) && process.exitStatus() == QProcess::NormalExit
          && process.exitCode() == 0;
    if (!*ok)
        qWarning().noquote() << process.readAllStandardError();
    return process.readAllStandardOutput();
}

/// The file as json.tool parsed it; fails the test when it does not parse or
/// when the keys of some object are not in sorted order.
inline QJsonObject parse(const QString &path)
{
    bool ok = false;
    const QByteArray asWritten = run({QStringLiteral("-m"), QStringLiteral("json.tool"), path}, &ok);
    if (!ok) {
        QTest::qFail("python3 -m json.tool rejected the file", __FILE__, __LINE__);
        return {};
    }
    const QByteArray sorted =
        run({QStringLiteral("-m"), QStringLiteral("json.tool"), QStringLiteral("--sort-keys"), path}, &ok);
    if (!ok || sorted != asWritten) {
        QTest::qFail("the file's keys are not in sorted order", __FILE__, __LINE__);
        return {};
    }
    return QJsonDocument::fromJson(asWritten).object();
}

} // namespace JsonTool
