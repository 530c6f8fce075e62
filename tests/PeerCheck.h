#pragma once

// Tests that talk to a real peer program (python3-hl7's mllp_send, Python's
// zipfile, ...) use these helpers to find it and to decide what a missing peer
// means: on a developer machine the test is skipped with the reason; under CI
// (the environment variable CI is set, as .ci/run sets it) a missing peer fails
// the test, so a broken installation never passes as a green run.
// scripts/install-deps.sh installs every peer.

#include <QFileInfo>
#include <QString>
#include <QtTest>

namespace PeerCheck {

/// Debian's interpreter, which the python3-* peer packages belong to; the one
/// Python every test and build step uses (a python3 earlier on PATH may lack
/// them).
inline QString python3()
{
    return QStringLiteral("/usr/bin/python3");
}

/// True when the program at `path` exists and can be run.
inline bool programExists(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

/// True when the tests run under CI.
inline bool underCi()
{
    return !qEnvironmentVariableIsEmpty("CI");
}

} // namespace PeerCheck

/// Ends the current test function when a peer is missing: QSKIP with `reason`
/// on a developer machine, QFAIL under CI. `present` is evaluated once.
#define KL_REQUIRE_PEER(present, reason)                                                        \
    do {                                                                                        \
        if (!(present)) {                                                                       \
            if (PeerCheck::underCi())                                                           \
                QFAIL(qPrintable(QStringLiteral("peer missing under CI: ") + QString(reason)));  \
            QSKIP(qPrintable(QString(reason)));                                                 \
        }                                                                                       \
    } while (false)
