#include "app/StartupTrace.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

// Started while the program's libraries are initialised, before main() runs.
const QElapsedTimer programClock = [] {
    QElapsedTimer clock;
    clock.start();
    return clock;
}();

} // namespace

namespace StartupTrace {

void step(const char *name, const QString &detail)
{
    const QByteArray path = qgetenv(fileVariable);
    if (path.isEmpty())
        return;
    // Taken before the file is opened, so the time is that of the step.
    QByteArray line = QByteArray::number(programClock.elapsed()) + ' ' + name;
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (!detail.isEmpty())
        line += ' ' + detail.toUtf8();
    line += '\n';
    file.write(line);
}

} // namespace StartupTrace
