#pragma once

// What the benchmarks share: running themselves on a private X server when
// there is no display, timing a piece of work, and the figures of the runs.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace BenchSupport {

/// Milliseconds that one run of `work` takes.
inline double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

/// The milliseconds of `runs` runs of `work`, in their order.
inline QVector<double> timesMs(int runs, const std::function<void()> &work)
{
    QVector<double> times;
    times.reserve(runs);
    for (int i = 0; i < runs; ++i)
        times << timeMs(work);
    return times;
}

/// The middle value (of an even count the upper of the two middle ones);
/// -1, which no time is, when there is none.
inline double median(QVector<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

/// The largest value; -1 when there is none.
inline double maximum(const QVector<double> &values)
{
    return values.isEmpty() ? -1 : *std::max_element(values.begin(), values.end());
}

/// The value at share `p` (0 to 1) of the sorted values; -1 when there is none.
inline double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(qBound(0, int(values.size() * p), values.size() - 1));
}

/// Runs this program again, with `extraArguments` after its own, on an X
/// server of its own (Xvfb with one screen of `screen` pixels, listening on
/// its local socket only, on a free display number it picks itself, as
/// tests/private_x.sh does) and stops the server after. Returns the
/// program's exit code; 1 when the server does not come up or the program
/// crashes.
inline int runUnderXvfb(int argc, char **argv, QSize screen, const QStringList &extraArguments = {})
{
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd 1: the server writes its display number on its output once it is ready.
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    QByteArray number;
    if (server.waitForStarted(10000)) {
        while (!number.endsWith('\n') && server.waitForReadyRead(30000))
            number += server.readAllStandardOutput();
    }
    number = number.trimmed();
    if (number.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(server.errorString()));
        server.kill();
        server.waitForFinished(5000);
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
    environment.remove(QStringLiteral("XAUTHORITY"));
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QProcess bench;
    bench.setProcessEnvironment(environment);
    bench.setProcessChannelMode(QProcess::ForwardedChannels);
    bench.start(QString::fromLocal8Bit(argv[0]), arguments + extraArguments);
    const bool ran = bench.waitForFinished(-1) && bench.exitStatus() == QProcess::NormalExit;
    if (!ran)
        std::fprintf(stderr, "the benchmark under Xvfb failed: %s\n", qPrintable(bench.errorString()));
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(5000);
    }
    return ran ? bench.exitCode() : 1;
}

} // namespace BenchSupport
