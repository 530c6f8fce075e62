#include "app/StartupTrace.h"

#include <QFile>

namespace StartupTrace {

void step(const char *name, const QString &detail)
{
    const QByteArray path = qgetenv(fileVariable);
    if (path.isEmpty())
        return;
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QByteArray line(name);
    if (!detail.isEmpty())
        line += ' ' + detail.toUtf8();
    line += '\n';
    file.write(line);
}

} // namespace StartupTrace
